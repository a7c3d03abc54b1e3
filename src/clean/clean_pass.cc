#include "clean/clean_pass.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "clean/leftover_clean.h"
#include "clean/path_guard.h"
#include "scan/sizes.h"

namespace qm {

namespace {

// How often the progress reaches the window: well above four times a second.
constexpr std::chrono::milliseconds kProgressInterval{100};

// A shown row is cleaned when ticked. A row removed for measuring 0 bytes
// gives its items too, except a recycle-bin row: nobody saw that bin.
bool Selected(const ResultRow& row) {
  if (row.LeftOut) return false;
  return row.Shown ? row.Ticked : !row.RecycleBin;
}

EmptyRules RulesFor(const ResultRow& row) {
  if (row.RecycleBin) return {.keepDotNames = false, .keepReadOnly = false};
  // Nothing that holds bytes hides behind a row nobody saw.
  return {.keepFilesWithBytes = !row.Shown};
}

// What is left of a row's item: a file's size, or a folder's; a leftover's as
// its row counts it, without the saves it keeps.
int64_t BytesOf(Platform& platform, const ResultRow& row, const std::string& path) {
  if (LeftoverHost* host = platform.Leftovers()) {
    const int64_t bytes = host->Measure(path, {});
    return row.SavesPath.empty() ? bytes : bytes - std::min(bytes, host->Measure(row.SavesPath, {}));
  }
  int64_t size = FileSize(platform, path);
  return size == 0 && IsExistingDirectory(platform, path) ? FolderSize(platform, path) : size;
}

// The progress bar and the running label, updated at most every
// kProgressInterval unless forced. The window never makes the pass wait.
class ProgressReport {
 public:
  ProgressReport(ResultsView& view, int64_t selected)
      : view_(view), total_(std::max<int64_t>(selected, 1)) {}

  void Show(int64_t removed, bool force = false) {
    auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < kProgressInterval) return;
    last_ = now;
    view_.SetProgress(std::min(removed, total_), total_);
    view_.SetStatus("正在清理... 已清理 " + MegabytesText(removed) + " MB");
  }
  // The bar at the end: full when nothing stayed.
  void Finish(int64_t removed, bool full) {
    view_.SetProgress(full ? total_ : std::min(removed, total_), total_);
  }

 private:
  ResultsView& view_;
  int64_t total_;
  std::chrono::steady_clock::time_point last_{};
};

// A path of one place (its index).
using PlacePath = std::pair<size_t, std::string_view>;
struct PlacePathHash {
  size_t operator()(const PlacePath& key) const {
    return std::hash<std::string_view>()(key.second) ^ key.first;
  }
};

// A row after the clean: the items that stayed and the first reason met.
struct RowOutcome {
  std::vector<FoundItem> itemsLeft;
  StayReason reason = StayReason::kNone;
  std::vector<RegEntry> entriesLeft;  // a registry row's
  std::string registryReason;
};

// What a registry row's entries hold now, as far as they can be read.
int64_t RegistryBytes(Platform& platform, const std::vector<RegEntry>& entries) {
  Registry* registry = platform.GetRegistry();
  int64_t bytes = 0;
  for (const RegEntry& entry : entries) {
    RegEntryInfo info;
    if (registry && registry->Measure(entry, &info) == RegStatus::kOk) bytes = AddBytes(bytes, info.bytes);
  }
  return bytes;
}

// Deletes the entries of the selected registry rows of one place in one go,
// with a backup first; returns the bytes that went.
int64_t CleanRegistryRows(AppState& state, size_t place, Platform& platform,
                          std::vector<RowOutcome>& outcomes) {
  std::vector<RegEntry> entries;
  std::vector<size_t> rowOf;
  for (size_t i = 0; i < state.ResultRows.size(); ++i) {
    const ResultRow& row = state.ResultRows[i];
    if (!row.Registry || row.Place != place || !Selected(row)) continue;
    const size_t end = std::min(row.FirstItem + row.ItemCount, state.RegistryItems.size());
    for (size_t item = row.FirstItem; item < end; ++item) {
      entries.push_back(state.RegistryItems[item]);
      rowOf.push_back(i);
    }
  }
  if (entries.empty()) return 0;

  RegStatus why = RegStatus::kOk;
  Registry* registry = platform.GetRegistry(&why);
  std::vector<RegStatus> results(entries.size(), why);
  if (registry) {
    const std::string label = platform.RegistryLabel();
    auto backup = [&state, &label](const RegBackup& sections) {
      const std::string path = NewRegistryBackupPath(label);
      if (path.empty() || WriteRegFile(path, sections) != RegStatus::kOk) return false;
      state.WrittenBackups.push_back(path);
      return true;
    };
    registry->Delete(entries, backup, &results);
  }
  std::vector<bool> touched(state.ResultRows.size(), false);
  for (size_t e = 0; e < entries.size(); ++e) {
    RowOutcome& outcome = outcomes[rowOf[e]];
    touched[rowOf[e]] = true;
    if (results[e] == RegStatus::kOk || results[e] == RegStatus::kNotFound) continue;
    if (outcome.entriesLeft.empty()) outcome.registryReason = RegStatusText(results[e]);
    outcome.entriesLeft.push_back(entries[e]);
  }
  int64_t removed = 0;
  for (size_t i = 0; i < touched.size(); ++i) {
    if (!touched[i]) continue;
    const int64_t left =
        outcomes[i].entriesLeft.empty() ? 0 : RegistryBytes(platform, outcomes[i].entriesLeft);
    removed = AddBytes(removed, std::max<int64_t>(0, state.ResultRows[i].Bytes - left));
  }
  return removed;
}

// The indices first..end of `items` in the order they are cleaned: files
// listed one after another go in the order they lie on disk (inode or file
// index; unknown ones first), since deleting a large folder's files in name
// order touches its inode table at random and takes up to twice as long. A
// folder keeps its place: what the list shows before it goes before it.
std::vector<size_t> DiskOrder(const std::vector<FoundItem>& items, size_t first, size_t end) {
  std::vector<size_t> order(end - first);
  std::iota(order.begin(), order.end(), first);
  auto byId = [&items](size_t a, size_t b) {
    const EntryId& x = items[a].id;
    const EntryId& y = items[b].id;
    return std::tie(x.volume, x.index) < std::tie(y.volume, y.index);
  };
  auto isFolder = [&items](size_t index) { return items[index].kind == EntryKind::kFolder; };
  for (auto run = order.begin(); run != order.end();) {
    auto runEnd = std::find_if(run, order.end(), isFolder);
    std::stable_sort(run, runEnd, byId);
    run = runEnd == order.end() ? runEnd : runEnd + 1;
  }
  return order;
}

// Holds the places' listings for the whole clean, also when it stops early.
class HeldListings {
 public:
  explicit HeldListings(const std::vector<ScanPlace>& places) : places_(places) {
    for (const ScanPlace& place : places_) place.Platform->HoldListings(true);
  }
  ~HeldListings() {
    for (const ScanPlace& place : places_) place.Platform->HoldListings(false);
  }

 private:
  const std::vector<ScanPlace>& places_;
};

// True when `row` lists the saves of an uninstalled game whose row went
// whole: they were moved aside before it went.
bool SavesKeptAway(const AppState& state, const std::vector<RowOutcome>& outcomes, const ResultRow& row) {
  if (row.HostPath.empty()) return false;
  for (size_t i = 0; i < state.ResultRows.size(); ++i) {
    const ResultRow& game = state.ResultRows[i];
    if (game.SavesPath == row.HostPath && game.Place == row.Place && Selected(game) &&
        game.ItemCount > 0 && outcomes[i].itemsLeft.empty()) {
      return true;
    }
  }
  return false;
}

// Shows the outcome in the list and keeps AppState equal to it: cleaned rows
// and hidden rows leave; rows with items left stay unticked with what remains.
// Returns how many items stayed in the rows still listed.
size_t ApplyOutcomes(AppState& state, const std::vector<ScanPlace>& places, ResultsView& view,
                     const std::vector<RowOutcome>& outcomes) {
  std::vector<FoundItem> items;
  std::vector<RegEntry> entries;
  std::vector<ResultRow> rows;
  size_t itemsLeft = 0;
  int listed = 0;  // the row's index in the list as it is now
  for (size_t i = 0; i < state.ResultRows.size(); ++i) {
    ResultRow row = state.ResultRows[i];
    if (!row.Shown) continue;
    if (row.Registry) {
      const size_t first = entries.size();
      if (!Selected(row)) {
        const size_t end = std::min(row.FirstItem + row.ItemCount, state.RegistryItems.size());
        entries.insert(entries.end(), state.RegistryItems.begin() + row.FirstItem,
                       state.RegistryItems.begin() + end);
      } else if (outcomes[i].entriesLeft.empty()) {
        view.DeleteRow(listed);
        continue;
      } else {
        entries.insert(entries.end(), outcomes[i].entriesLeft.begin(), outcomes[i].entriesLeft.end());
        row.Bytes = row.Place < places.size()
                        ? RegistryBytes(*places[row.Place].Platform, outcomes[i].entriesLeft)
                        : row.Bytes;
        row.Ticked = false;
        row.Reason = outcomes[i].registryReason;
        itemsLeft += outcomes[i].entriesLeft.size();
        view.SetCell(listed, kColumnSize, KilobytesText(row.Bytes) + " KB");
        view.SetRowReason(listed, row.Reason);
        view.SetRowTicked(listed, false);
      }
      row.FirstItem = first;
      row.ItemCount = entries.size() - first;
      rows.push_back(std::move(row));
      ++listed;
      continue;
    }
    const size_t first = items.size();
    if (!Selected(row) && SavesKeptAway(state, outcomes, row)) {
      view.DeleteRow(listed);  // the saves now lie under kept-saves, as their game's row says
      continue;
    }
    if (!Selected(row)) {
      for (size_t item = row.FirstItem; item < row.FirstItem + row.ItemCount; ++item) {
        items.push_back(state.FoundItems[item]);
      }
    } else if (outcomes[i].itemsLeft.empty()) {
      view.DeleteRow(listed);
      continue;
    } else {
      row.Bytes = 0;
      for (const FoundItem& item : outcomes[i].itemsLeft) {
        items.push_back(item);
        row.Bytes = AddBytes(row.Bytes, BytesOf(*places[row.Place].Platform, row, item.path));
      }
      row.Ticked = false;
      itemsLeft += outcomes[i].itemsLeft.size();
      view.SetCell(listed, kColumnSize, KilobytesText(row.Bytes) + " KB");
      view.SetRowReason(listed, ReasonText(outcomes[i].reason));
      view.SetRowTicked(listed, false);
    }
    row.FirstItem = first;
    row.ItemCount = items.size() - first;
    rows.push_back(std::move(row));
    ++listed;
  }
  state.FoundItems = std::move(items);
  state.RegistryItems = std::move(entries);
  state.ResultRows = std::move(rows);
  return itemsLeft;
}

}  // namespace

Removal CleanItem(Platform& platform, const FoundItem& item, const EmptyRules& rules,
                  const RemovalProgress& progress, const StopCheck& stop) {
  Removal removal;
  if (item.kind == EntryKind::kNone) return removal;
  if (item.kind == EntryKind::kFolder) return EmptyDirectory(platform, item, rules, progress, stop);
  // Nothing that holds bytes goes under rules that keep such files.
  if (rules.keepFilesWithBytes && FileSize(platform, item.path) > 0) {
    removal.reason = StayReason::kOther;
    return removal;
  }
  // One look-up deletes and measures a file; a vanished one leaves nothing to remove.
  RemoveFile(platform, item, &removal.reason, &removal.bytesRemoved);
  return removal;
}

CleanSelection SelectedForClean(const AppState& state) {
  CleanSelection selection;
  for (const ResultRow& row : state.ResultRows) {
    if (!Selected(row)) continue;
    // A hidden row's items go unseen, and the question counts what the list shows.
    if (row.Shown) selection.items += row.Deletes;
    selection.bytes = AddBytes(selection.bytes, row.Bytes);
    selection.recycleBin = selection.recycleBin || (row.RecycleBin && row.ItemCount > 0);
    if (!row.Game.empty() && row.ItemCount > 0 &&
        std::find(selection.games.begin(), selection.games.end(), row.Game) == selection.games.end()) {
      selection.games.push_back(row.Game);
    }
    selection.savesKept = selection.savesKept || (!row.SavesPath.empty() && !SavesGoToo(state, row));
    selection.savesDeleted =
        selection.savesDeleted || std::any_of(state.ResultRows.begin(), state.ResultRows.end(),
                                              [&](const ResultRow& game) { return game.SavesPath == row.HostPath; });
    selection.registry = selection.registry || (row.Registry && row.ItemCount > 0);
  }
  return selection;
}

void LeaveOutPlaces(AppState& state, const std::vector<size_t>& places) {
  for (ResultRow& row : state.ResultRows) {
    row.LeftOut = std::find(places.begin(), places.end(), row.Place) != places.end();
  }
}

std::string ReasonText(StayReason reason) {
  switch (reason) {
    case StayReason::kNone:
      return "";
    case StayReason::kReadOnly:
      return "【只读】";
    case StayReason::kNoPermission:
      return "【无权限】";
    case StayReason::kInUse:
      return "【正在使用】";
    case StayReason::kMounted:
      return "【已挂载】";
    case StayReason::kChanged:
      return "【其他】已变化";
    case StayReason::kWineRunning:
      return "【正在使用】Wine 正在运行";
    case StayReason::kCloudFile:
      return "【其他】云端文件";
    case StayReason::kOther:
      break;
  }
  return "【其他】";
}

void CleanPass(AppState& state, Platform& platform, ResultsView& view) {
  CleanPass(state, {{.Platform = &platform}}, view);
}

void CleanPass(AppState& state, const std::vector<ScanPlace>& places, ResultsView& view) {
  view.EnableCleanButton(false);
  const StopCheck stop = [&view] { return view.StopRequested(); };
  ProgressReport report(view, SelectedForClean(state).bytes);
  HeldListings held(places);
  int64_t cleanedBytes = 0;
  report.Show(0, true);

  std::vector<RowOutcome> outcomes(state.ResultRows.size());
  state.WrittenBackups.clear();
  for (size_t place = 0; place < places.size(); ++place) {
    cleanedBytes = AddBytes(cleanedBytes, CleanRegistryRows(state, place, *places[place].Platform, outcomes));
  }
  if (cleanedBytes > 0) report.Show(cleanedBytes, true);
  if (view.StopRequested()) return;
  // Each path of a place is cleaned once, whichever rows list it: a second
  // clean of a path that went would only look for it again. Later listings
  // share the reason it stayed. The items outlive the pass, so their paths
  // are the keys.
  struct Cleaned {
    StayReason reason = StayReason::kNone;
    size_t keptBy = SIZE_MAX;  // the last row that kept it
  };
  std::unordered_map<PlacePath, Cleaned, PlacePathHash> cleaned;
  for (size_t i = 0; i < state.ResultRows.size(); ++i) {
    const ResultRow& row = state.ResultRows[i];
    if (!Selected(row) || row.Registry || row.Place >= places.size()) continue;
    Platform& platform = *places[row.Place].Platform;
    const EmptyRules rules = RulesFor(row);
    const size_t end = std::min(row.FirstItem + row.ItemCount, state.FoundItems.size());
    std::vector<std::pair<size_t, StayReason>> kept;  // items of the row that stayed, and why
    for (size_t index : DiskOrder(state.FoundItems, row.FirstItem, end)) {
      const FoundItem& item = state.FoundItems[index];
      auto [done, first] = cleaned.try_emplace({row.Place, item.path});
      if (first) {
        const int64_t before = cleanedBytes;
        const RemovalProgress progress = [&report, before](int64_t inside) {
          report.Show(AddBytes(before, inside));
        };
        LeftoverHost* leftovers = platform.Leftovers();
        Removal removal = leftovers ? CleanLeftover(*leftovers, state, row, item, progress, stop)
                                    : CleanItem(platform, item, rules, progress, stop);
        cleanedBytes = AddBytes(cleanedBytes, removal.bytesRemoved);
        if (removal.stopped || view.StopRequested()) return;
        report.Show(cleanedBytes);
        done->second.reason = removal.reason;
      }
      // A row keeps a path it lists twice once.
      if (done->second.reason != StayReason::kNone && done->second.keptBy != i) {
        done->second.keptBy = i;
        kept.emplace_back(index, done->second.reason);
      }
    }
    // What stayed, in the row's own order; the first of it gives the reason.
    std::sort(kept.begin(), kept.end());
    RowOutcome& outcome = outcomes[i];
    for (const auto& [index, reason] : kept) {
      if (outcome.itemsLeft.empty()) outcome.reason = reason;
      outcome.itemsLeft.push_back(state.FoundItems[index]);
    }
  }

  const size_t itemsLeft = ApplyOutcomes(state, places, view, outcomes);
  report.Finish(cleanedBytes, itemsLeft == 0);
  std::string done = "清理完成！  成功清理 " + MegabytesText(cleanedBytes) + " MB垃圾";
  if (itemsLeft > 0) done += "，" + std::to_string(itemsLeft) + " 项未能清理";
  view.SetStatus(done);
  view.EnableCleanButton(true);
}

}  // namespace qm
