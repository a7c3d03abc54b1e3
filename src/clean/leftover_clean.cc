#include "clean/leftover_clean.h"

#include <algorithm>

namespace qm {

bool SavesGoToo(const AppState& state, const ResultRow& row) {
  return std::any_of(state.ResultRows.begin(), state.ResultRows.end(), [&](const ResultRow& other) {
    return other.Shown && other.Ticked && !other.LeftOut && other.Place == row.Place &&
           other.ItemCount > 0 && other.HostPath == row.SavesPath;
  });
}

Removal CleanLeftover(LeftoverHost& host, const AppState& state, const ResultRow& row,
                      const std::string& item, const RemovalProgress& progress, const StopCheck& stop) {
  if (!row.SavesPath.empty() && !SavesGoToo(state, row)) {
    std::string keptAt;
    if (!host.KeepSaves(row.SavesPath, row.SavesLabel, &keptAt)) {
      Removal kept;
      kept.reason = StayReason::kOther;
      return kept;
    }
  }
  return host.Remove(item, progress, stop);
}

}  // namespace qm
