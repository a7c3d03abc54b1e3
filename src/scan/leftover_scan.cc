/*
 * Turns what a LeftoverHost finds into result rows. ScanLeftovers asks the host for its findings
 * and measures each item's path and, when it has one, its saves folder. It then hands each row to
 * AddRow, which registers the item unless the keep list covers it, then fills the view and adds to
 * ScanTotalBytes. A stop request seen after finding or measuring returns false at once, and rows
 * already added stay.
 */
#include "scan/leftover_scan.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "scan/sizes.h"

namespace qm {

namespace {

// What the row of an unsure survey says.
constexpr char kUnsureType[] = "Steam 残留未判断：";

// Checks both directions, so an item is kept when it lies in a kept path and also when a kept path
// lies below it.
bool Kept(const std::vector<std::string>& keepList, const std::string& path) {
  return std::any_of(keepList.begin(), keepList.end(), [&](const std::string& kept) {
    return IsSameOrInside(path, kept) || IsSameOrInside(kept, path);
  });
}

// Appends one shown row of one item, as the scan saw it at its host path.
void AddRow(ScanContext& scan, ResultRow row, const FoundItem& seen) {
  const std::string& path = seen.path;
  ResultsView& view = scan.view;
  const int index = view.AppendRow(row.Type);
  const bool kept = Kept(scan.state.KeepList, path);
  row.Path = path;
  row.HostPath = path;
  row.Place = scan.place;
  // Taken before registering, so the item registered just below sits at FirstItem; a kept row
  // registers nothing.
  row.FirstItem = scan.state.FoundItems.size();
  // A kept row is zeroed, so it adds nothing to the scan total and its clean deletes nothing.
  if (kept) {
    row.Ticked = false;
    row.Kept = true;
    row.Bytes = 0;
    row.Deletes = 0;
  } else {
    RegisterFoundItem(scan.state, seen);
    row.ItemCount = 1;
  }
  view.SetRowTicked(index, row.Ticked);
  view.SetCell(index, kColumnSize, KilobytesText(row.Bytes) + " KB");
  view.SetCell(index, kColumnPath, path);
  if (!scan.placeName.empty()) view.SetCell(index, kColumnPlace, scan.placeName);
  view.SetCell(index, kColumnHostPath, path);
  if (kept) view.SetRowReason(index, kKeptReason);
  scan.state.ScanTotalBytes = AddBytes(scan.state.ScanTotalBytes, row.Bytes);
  scan.state.ResultRows.push_back(std::move(row));
  view.SetStatus("正在扫描垃圾中...  目前发现 " + MegabytesText(scan.state.ScanTotalBytes) + " MB垃圾");
}

// A size as a person reads it, with one decimal: "2.9 KB", "1.5 GB".
std::string ReadableSize(int64_t bytes) {
  const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  double size = static_cast<double>(bytes);
  size_t unit = 0;
  // Stops at TB, so larger sizes stay in TB; for example 3000 bytes becomes 3000 / 1024 ≈ 2.93,
  // giving "2.9 KB", and plain bytes get no decimal.
  while (size >= 1024 && unit + 1 < std::size(units)) {
    size /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", size, units[unit]);
  return text;
}

}  // namespace

// The winetricks cache row ignores the name; a kind not listed falls back to the bare name.
std::string LeftoverRowType(const Leftover& item) {
  switch (item.kind) {
    case Leftover::Kind::kSteamPrefix:
      return "已卸载游戏的前缀：" + item.name;
    case Leftover::Kind::kShaderCache:
      return "已卸载游戏的着色器缓存：" + item.name;
    case Leftover::Kind::kLutrisPrefix:
      return "Lutris 不再使用的前缀：" + item.name;
    case Leftover::Kind::kWineInstaller:
      return "Wine 旧版安装包：" + item.name;
    case Leftover::Kind::kWinetricksCache:
      return "winetricks 下载缓存";
  }
  return item.name;
}

bool ScanLeftovers(ScanContext& scan, LeftoverHost& host) {
  const StopCheck stop = scan.StopCheckForWalks();
  const LeftoverFindings findings = host.Find(stop);
  if (scan.Stopped()) return false;
  for (const Leftover& item : findings.items) {
    // Only Steam prefixes and shader caches record the game's name on the row.
    const bool game = item.kind == Leftover::Kind::kSteamPrefix || item.kind == Leftover::Kind::kShaderCache;
    ResultRow row{.Type = LeftoverRowType(item), .Ticked = item.ticked};
    if (game) row.Game = item.name;
    row.WinePrefix = item.winePrefix;
    FoundItem seen, savesSeen;
    FolderCount count, savesCount;
    const int64_t total = host.Measure(item.path, stop, &seen, &count);
    // Without a saves path, the saves bytes are 0 and savesSeen stays unmeasured.
    const int64_t saves = item.saves.empty() ? 0 : host.Measure(item.saves, stop, &savesSeen, &savesCount);
    if (scan.Stopped()) return false;
    row.Bytes = total;
    row.Deletes = count.names;
    if (!item.saves.empty()) {
      // The saves stay: the prefix's row is what goes without them.
      const std::string label = std::to_string(item.appId) + " " + item.name;
      row.SavesPath = item.saves;
      row.SavesLabel = label;
      // The clamp keeps the prefix row from going negative: a total of 100 with saves of 120 gives
      // 0, not -20.
      row.Bytes = total - std::min(total, saves);
      row.Deletes = count.names - std::min(count.names, savesCount.names);
      row.Type += "（保留存档 " + ReadableSize(saves) + "，移到 " +
                  host.Shown(host.KeptSavesFolder() + "/" + label) + "/）";
    }
    AddRow(scan, std::move(row), seen);
    if (!item.saves.empty()) {
      ResultRow savesRow{.Type = "已卸载游戏的存档（连同存档删除）：" + item.name, .Bytes = saves,
                         .Deletes = savesCount.names, .Ticked = false, .Game = item.name,
                         .WinePrefix = item.winePrefix};
      AddRow(scan, std::move(savesRow), savesSeen);
    }
  }
  if (!findings.unsure.empty()) {
    ResultsView& view = scan.view;
    const int index = view.AppendRow(kUnsureType + findings.unsure);
    view.SetRowTicked(index, false);
    view.SetCell(index, kColumnSize, KilobytesText(0) + " KB");
    view.SetRowReason(index, "【其他】Steam 库或列表无法读取，已卸载游戏的残留暂不判断");
    // FirstItem equals the current size and nothing is registered, so this row covers no items.
    scan.state.ResultRows.push_back({.Type = kUnsureType + findings.unsure,
                                     .FirstItem = scan.state.FoundItems.size(),
                                     .Ticked = false,
                                     .Place = scan.place});
  }
  return true;
}

}  // namespace qm
