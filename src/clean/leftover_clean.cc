#include "clean/leftover_clean.h"

#include <algorithm>

namespace qm {

namespace {

// The saves folder of `row` as the scan saw it: the item of the row listing
// it. Without such a row, a folder of unknown identity, which nothing matches.
FoundItem SavesItem(const AppState& state, const ResultRow& row) {
  for (const ResultRow& other : state.ResultRows) {
    if (other.Place == row.Place && other.HostPath == row.SavesPath && other.ItemCount > 0 &&
        other.FirstItem < state.FoundItems.size()) {
      return state.FoundItems[other.FirstItem];
    }
  }
  return {row.SavesPath, EntryKind::kFolder};
}

}  // namespace

bool SavesGoToo(const AppState& state, const ResultRow& row) {
  return std::any_of(state.ResultRows.begin(), state.ResultRows.end(), [&](const ResultRow& other) {
    return other.Shown && other.Ticked && !other.LeftOut && other.Place == row.Place &&
           other.ItemCount > 0 && other.HostPath == row.SavesPath;
  });
}

Removal CleanLeftover(LeftoverHost& host, const AppState& state, const ResultRow& row,
                      const FoundItem& item, const RemovalProgress& progress, const StopCheck& stop) {
  if (item.kind == EntryKind::kNone) return {};
  // A game started again since the scan: its prefix is no leftover now.
  if (!row.WinePrefix.empty() && host.WineRunning(row.WinePrefix)) {
    Removal running;
    running.reason = StayReason::kWineRunning;
    return running;
  }
  if (!row.SavesPath.empty() && !SavesGoToo(state, row)) {
    std::string keptAt;
    Removal kept;
    kept.reason = host.KeepSaves(item, SavesItem(state, row), row.SavesLabel, &keptAt);
    if (kept.reason != StayReason::kNone) return kept;
  }
  return host.Remove(item, progress, stop);
}

}  // namespace qm
