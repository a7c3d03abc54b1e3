// The clean of a leftovers row: an uninstalled game's saves are moved aside
// first, and nothing of the row goes when that move cannot be completed; then
// the row's file or folder tree goes through the host's guarded walk.
#pragma once

#include <string>

#include "platform/leftovers.h"
#include "scan/app_state.h"

namespace qm {

// True when the row's saves go with it: a row taking the saves folder is
// ticked as well.
bool SavesGoToo(const AppState& state, const ResultRow& row);

// Removes the leftover `item` of `row` while it is still what the scan saw
// and Wine does not run in its prefix (kWineRunning), keeping its saves
// first unless they go too. Saves that cannot be kept
// (moved, changed, or the move failed) leave everything, with the reason.
Removal CleanLeftover(LeftoverHost& host, const AppState& state, const ResultRow& row,
                      const FoundItem& item, const RemovalProgress& progress, const StopCheck& stop);

}  // namespace qm
