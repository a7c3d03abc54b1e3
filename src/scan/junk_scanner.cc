#include "scan/junk_scanner.h"

#include <algorithm>
#include <string_view>
#include <vector>
#include <unordered_set>

#include "platform/text.h"
#include "scan/path_expander.h"
#include "scan/sizes.h"

namespace qm {

bool ScanContext::Stopped() {
  if (!stopped_) stopped_ = view.StopRequested();
  return stopped_;
}

StopCheck ScanContext::StopCheckForWalks() {
  return [this] { return Stopped(); };
}

namespace {

enum class MatchKind { kFolders, kFoldersOneLevelDown, kFiles, kFilesOneLevelDown, kPlain };

struct MatchRule {
  MatchKind kind;
  std::string pattern;  // the text before the token, or the whole plain rule
};

// The kind is decided by the first token found in this order; "<SDIR>" never
// occurs inside "<SDIRS>", nor "<SFIL>" inside "<SFILS>".
MatchRule ParseMatchRule(const std::string& rule) {
  static const struct {
    const char* token;
    MatchKind kind;
  } kTokens[] = {
      {"<SDIR>", MatchKind::kFolders},
      {"<SDIRS>", MatchKind::kFoldersOneLevelDown},
      {"<SFIL>", MatchKind::kFiles},
      {"<SFILS>", MatchKind::kFilesOneLevelDown},
  };
  for (const auto& token : kTokens) {
    int at = text::Find(rule, token.token);
    if (at != -1) return {token.kind, text::Left(rule, at - 1)};
  }
  return {MatchKind::kPlain, rule};
}

// The folder a search pattern looks in: its bytes up to and including the last
// separator. Found names belong there, also when the pattern itself names a
// subfolder ("Cache\*").
std::string SearchedFolder(const std::string& searchPattern) {
  int end = 0;
  for (const char* separator : {"\\", "/"}) {
    for (int at = text::Find(searchPattern, separator); at != -1;
         at = text::Find(searchPattern, separator, at + 1)) {
      end = std::max(end, at);
    }
  }
  return text::Left(searchPattern, end);
}

// The matches of `pattern` directly in `folder` (and, with `withSubfolders`,
// one level down), registered and measured; see MatchFolders and MatchFiles.
// `folderListed` says the folder's own last name came from a listing.
int64_t MatchEntries(ScanContext& scan, const std::string& folder, const std::string& pattern,
                     bool folders, bool withSubfolders, bool folderListed = false) {
  const std::string base = WithTrailingBackslash(folder);
  int64_t total = 0;
  std::unordered_set<std::string> matchedFolders;
  // An empty pattern would search the bare folder path, which matches nothing.
  if (!pattern.empty()) {
    const std::string searchPattern = base + pattern;
    const std::string searched = SearchedFolder(searchPattern);
    FileSearch matches = scan.platform.FindFirst(
        searchPattern, folders ? FindFilter::kFolders : FindFilter::kNonFolders);
    // The row's own folder refused, not a subfolder one level down.
    if (matches.WasRefused() && !folderListed) scan.listingRefused = true;
    // The found name is exact, and so is the folder's when it was listed and
    // the pattern names nothing between them.
    const uint8_t listedParts = folderListed && searched == base ? 2 : 1;
    FindEntry entry;
    while (matches.Next(&entry)) {
      if (entry.name == "." || entry.name == "..") continue;
      std::string path = searched + entry.name;
      if (folders) {
        // Registered before it is measured; the measurement tells its identity.
        RegisterFoundItem(scan.state, {path, EntryKind::kFolder, {}, listedParts});
        FolderCount count;
        total = AddBytes(total, FolderSize(scan.platform, path, scan.StopCheckForWalks(),
                                           &scan.state.FoundItems.back().id, &count));
        scan.CountFolderItem(count);
        matchedFolders.insert(std::move(path));
      } else {
        // What FileSize would say, without a second look-up.
        total = AddBytes(total, scan.CountOnce(entry));
        scan.CountFileItem(entry.attributes);
        RegisterFoundItem(scan.state, {std::move(path), EntryKind::kFile, entry.id, listedParts});
      }
      if (scan.Stopped()) return total;
    }
  }
  if (!withSubfolders) return total;

  FileSearch subfolders = scan.platform.FindFirst(base + "*.*", FindFilter::kFolders);
  if (subfolders.WasRefused() && !folderListed) scan.listingRefused = true;
  FindEntry subfolder;
  while (subfolders.Next(&subfolder)) {
    if (!subfolder.name.starts_with('.')) {
      const std::string path = base + subfolder.name;
      int64_t below = MatchEntries(scan, path, pattern, folders, false, true);
      // A matched folder was measured whole: what lies inside is counted already.
      if (!matchedFolders.contains(path)) total = AddBytes(total, below);
    }
    if (scan.Stopped()) break;
  }
  return total;
}

// A plain rule on a path without a trailing "\": the path itself is the junk
// item, and the row's total becomes the path's folder size. When a file
// matches the path followed by the rule's text, that file is the item, named
// where it lies: gluing its name to the path would name another entry. An
// empty path names nothing and registers nothing.
int64_t MatchWholePath(ScanContext& scan, const std::string& path, const std::string& rule) {
  if (path.empty()) return 0;
  const std::string searchPattern = path + rule;
  FileSearch search = scan.platform.FindFirst(searchPattern, FindFilter::kNonFolders);
  FindEntry entry;
  const bool isFile = search.Next(&entry);
  if (isFile) {
    RegisterFoundItem(scan.state, {SearchedFolder(searchPattern) + entry.name, EntryKind::kFile,
                                   entry.id, 1});
    scan.CountFileItem(entry.attributes);
  }
  EntryId id;
  FolderCount count;
  const int64_t bytes = FolderSize(scan.platform, path, scan.StopCheckForWalks(), &id, &count);
  if (isFile) return bytes;
  // No file: the path itself, a folder (its identity unknown when it could
  // not be measured) or nothing at all.
  EntryKind kind = EntryKind::kFolder;
  if (!id.Known()) {
    const int attributes = scan.platform.Attributes(path);
    kind = attributes == -1 ? EntryKind::kNone
           : (attributes & kAttrDirectory) ? EntryKind::kFolder : EntryKind::kFile;
    if (kind == EntryKind::kFile) scan.CountFileItem(attributes);
  }
  if (kind == EntryKind::kFolder) scan.CountFolderItem(count);
  RegisterFoundItem(scan.state, {path, kind, id});
  return bytes;
}

// How the keep list bears on a row at `hostPath`: not at all, over the whole
// row, or over some of the items below it.
enum class Keeping { kNone, kWhole, kSome };

Keeping KeepingOf(const std::vector<std::string>& keepList, const std::string& hostPath) {
  if (hostPath.empty()) return Keeping::kNone;
  Keeping keeping = Keeping::kNone;
  for (const std::string& kept : keepList) {
    if (IsSameOrInside(hostPath, kept)) return Keeping::kWhole;
    if (IsSameOrInside(kept, hostPath)) keeping = Keeping::kSome;
  }
  return keeping;
}

// Drops the row's items that hold a kept path or lie in one (emptying such a
// folder would take what is kept) and measures again what is left. False when
// nothing was dropped.
bool DropKeptItems(ScanContext& scan, size_t firstItem, int64_t* rowTotal) {
  std::vector<FoundItem>& items = scan.state.FoundItems;
  const std::vector<std::string>& keepList = scan.state.KeepList;
  auto kept = [&](const FoundItem& item) {
    const std::string host = scan.platform.HostPath(item.path);
    return std::any_of(keepList.begin(), keepList.end(), [&](const std::string& entry) {
      return IsSameOrInside(host, entry) || IsSameOrInside(entry, host);
    });
  };
  const auto end = std::remove_if(items.begin() + static_cast<ptrdiff_t>(firstItem), items.end(), kept);
  if (end == items.end()) return false;
  items.erase(end, items.end());
  *rowTotal = 0;
  scan.rowDeletes = 0;
  for (size_t item = firstItem; item < items.size(); ++item) {
    const std::string& path = items[item].path;
    if (items[item].kind == EntryKind::kFolder) {
      FolderCount count;
      *rowTotal = AddBytes(*rowTotal, FolderSize(scan.platform, path, {}, nullptr, &count));
      scan.CountFolderItem(count);
    } else {
      *rowTotal = AddBytes(*rowTotal, FileSize(scan.platform, path));
      scan.CountFileItem(scan.platform.Attributes(path));
    }
  }
  return true;
}

}  // namespace

bool IsSameOrInside(const std::string& path, const std::string& folder) {
  auto bare = [](const std::string& text) {
    size_t end = text.size();
    while (end > 1 && text[end - 1] == '/') --end;
    return std::string_view(text).substr(0, end);
  };
  const std::string_view inner = bare(path);
  const std::string_view outer = bare(folder);
  if (outer.empty() || !inner.starts_with(outer)) return false;
  return inner.size() == outer.size() || outer == "/" || inner[outer.size()] == '/';
}

void EvaluateRule(ScanContext& scan, const JunkRule& rule) {
  const std::string path = rule.Path;
  ResultsView& view = scan.view;
  const std::vector<std::string>& unticked = scan.state.UntickedRules;
  const bool ticked =
      rule.Defaylt == 1 && std::find(unticked.begin(), unticked.end(), rule.Name) == unticked.end();
  const int row = view.AppendRow(rule.Name);
  view.SetRowTicked(row, ticked);
  view.SetCell(row, kColumnSize, "正在搜索...");
  view.SetCell(row, kColumnPath, rule.Path);
  if (!scan.placeName.empty()) view.SetCell(row, kColumnPlace, scan.placeName);
  const std::string hostPath = path.empty() ? std::string() : scan.platform.HostPath(path);
  view.SetCell(row, kColumnHostPath, hostPath);
  const size_t firstItem = scan.state.FoundItems.size();
  scan.rowDeletes = 0;
  scan.listingRefused = false;
  const Keeping keeping = KeepingOf(scan.state.KeepList, hostPath);
  ResultRow result{.Type = rule.Name,
                   .Path = rule.Path,
                   .FirstItem = firstItem,
                   .Ticked = ticked,
                   .RecycleBin = scan.recycleBinRule,
                   .Place = scan.place,
                   .HostPath = hostPath};
  if (keeping == Keeping::kWhole) {
    // Nothing below a kept path is looked at; the row stays to say why.
    view.SetCell(row, kColumnSize, KilobytesText(0) + " KB");
    view.SetRowTicked(row, false);
    view.SetRowReason(row, kKeptReason);
    result.Ticked = false;
    result.Kept = true;
    scan.state.ResultRows.push_back(std::move(result));
    return;
  }

  int64_t rowTotal = 0;
  for (const std::string& piece : text::Split(rule.Rule, "|")) {
    MatchRule match = ParseMatchRule(piece);
    switch (match.kind) {
      case MatchKind::kFolders:
        rowTotal = AddBytes(rowTotal, MatchFolders(scan, path, match.pattern, false));
        break;
      case MatchKind::kFoldersOneLevelDown:
        rowTotal = AddBytes(rowTotal, MatchFolders(scan, path, match.pattern, true));
        break;
      case MatchKind::kFiles:
        rowTotal = AddBytes(rowTotal, MatchFiles(scan, path, match.pattern, false));
        break;
      case MatchKind::kFilesOneLevelDown:
        rowTotal = AddBytes(rowTotal, MatchFiles(scan, path, match.pattern, true));
        break;
      case MatchKind::kPlain:
        // On a folder path ending in "\" the text names files in it, exactly
        // as the same text followed by "<SFIL>". Otherwise the earlier rules'
        // bytes give way to the folder's size (their items stay registered).
        if (text::Right(path, 1) == "\\") {
          rowTotal = AddBytes(rowTotal, MatchFiles(scan, path, match.pattern, false));
        } else {
          rowTotal = MatchWholePath(scan, path, match.pattern);
        }
        break;
    }
    if (scan.Stopped()) return;
    view.SetCell(row, kColumnSize, KilobytesText(rowTotal) + " KB");
  }

  if (scan.listingRefused) {
    // What this user may not list is not cleaned either: whatever the row's
    // other pieces found goes with it, and the row stays to say why.
    scan.state.FoundItems.resize(firstItem);
    rowTotal = 0;
    scan.rowDeletes = 0;
    view.SetCell(row, kColumnSize, KilobytesText(0) + " KB");
    view.SetRowTicked(row, false);
    view.SetRowReason(row, kNeedsAdminReason);
    result.Ticked = false;
    result.NeedsAdmin = true;
  } else if (keeping == Keeping::kSome && DropKeptItems(scan, firstItem, &rowTotal)) {
    view.SetCell(row, kColumnSize, KilobytesText(rowTotal) + " KB");
    view.SetRowTicked(row, false);
    view.SetRowReason(row, kKeptReason);
    result.Ticked = false;
    result.Kept = true;
  } else if (rowTotal == 0) {
    view.DeleteRow(row);
    result.Shown = false;
  }
  result.Bytes = rowTotal;
  result.ItemCount = scan.state.FoundItems.size() - firstItem;
  result.Deletes = scan.rowDeletes;
  scan.state.ResultRows.push_back(std::move(result));
  scan.state.ScanTotalBytes = AddBytes(scan.state.ScanTotalBytes, rowTotal);
  view.SetStatus("正在扫描垃圾中...  目前发现 " + MegabytesText(scan.state.ScanTotalBytes) +
                 " MB垃圾");
}

int64_t MatchFolders(ScanContext& scan, const std::string& folder, const std::string& pattern,
                     bool withSubfolders) {
  return MatchEntries(scan, folder, pattern, true, withSubfolders);
}

int64_t MatchFiles(ScanContext& scan, const std::string& folder, const std::string& pattern,
                   bool withSubfolders) {
  return MatchEntries(scan, folder, pattern, false, withSubfolders);
}

int64_t ScanContext::CountOnce(const FindEntry& file) {
  return file.links <= 1 || countedFiles_.insert({file.id.volume, file.id.index}).second ? file.size
                                                                                         : 0;
}

void ScanContext::CountFileItem(int attributes) {
  // A file item is deleted as it is, and a read-only one not at all.
  if (attributes != -1 && !(attributes & kAttrReadOnly)) ++rowDeletes;
}

void ScanContext::CountFolderItem(const FolderCount& folder) {
  rowDeletes += recycleBinRule ? folder.names : folder.names - folder.kept;
}

void RegisterFoundItem(AppState& state, FoundItem item) { state.FoundItems.push_back(std::move(item)); }

}  // namespace qm
