#include "clean/clean_pass.h"

#include "clean/path_guard.h"
#include "platform/text.h"
#include "scan/sizes.h"

namespace qm {

int64_t CleanItem(Platform& platform, const std::string& path, const StopCheck& stop) {
  auto stopped = [&stop] { return stop && stop(); };

  if (text::Find(path, kRecycleBinMarker) != -1) {
    int64_t size = FolderSize(platform, path, stop);
    if (stopped()) return 0;
    // Counted only when the recycle bin reports that all of it went.
    return platform.EmptyRecycleBin(stop) ? size : 0;
  }

  // One look-up measures a file: -1 for a vanished item (a path listed twice,
  // or one inside a folder already emptied), 0 for anything but a file with
  // content. Only a 0 needs a second look, to tell a folder from an empty file
  // or a link.
  int64_t size = platform.FileSize(path);
  if (size < 0) return 0;
  if (size == 0 && IsExistingDirectory(platform, path)) {
    int64_t folderSize = FolderSize(platform, path, stop);
    if (stopped()) return 0;
    return EmptyDirectory(platform, path, stop) ? folderSize : 0;
  }
  return RemoveFile(platform, path) ? size : 0;
}

namespace {

bool Selected(const ResultRow& row) { return row.Ticked || !row.Shown; }

}  // namespace

CleanSelection SelectedForClean(const AppState& state) {
  CleanSelection selection;
  for (const ResultRow& row : state.ResultRows) {
    if (!Selected(row)) continue;
    selection.items += row.ItemCount;
    selection.bytes += row.Bytes;
    selection.recycleBin = selection.recycleBin || (row.RecycleBin && row.ItemCount > 0);
  }
  return selection;
}

void CleanPass(AppState& state, Platform& platform, ResultsView& view) {
  view.EnableCleanButton(false);
  const StopCheck stop = [&view] { return view.StopRequested(); };
  int64_t cleanedBytes = 0;
  int cleaned = 0;
  for (const ResultRow& row : state.ResultRows) {
    if (!Selected(row)) continue;
    for (size_t i = row.FirstItem; i < row.FirstItem + row.ItemCount && i < state.FoundItems.size(); ++i) {
      cleanedBytes += CleanItem(platform, state.FoundItems[i], stop);
      if (view.StopRequested()) return;
      if (++cleaned % 5 == 0) {
        view.SetStatus("垃圾清理中...  目前成功清理 " + MegabytesText(cleanedBytes) + " MB垃圾");
      }
    }
  }
  view.SetStatus("清理完成！  成功清理 " + MegabytesText(cleanedBytes) + " MB垃圾");
  state.FoundItems.clear();
  state.ResultRows.clear();
  view.DeleteAllRows();
  view.EnableCleanButton(true);
}

}  // namespace qm
