// The clean pass: the body of a clean thread. It removes the items of the
// ticked rows (and the items of rows removed for measuring 0 bytes, as far as
// they still hold nothing), reports the bytes that really went on the progress
// bar and the status label, and then leaves in the list exactly the rows whose
// items did not all go, each with what remains and why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scan/app_state.h"
#include "scan/results_view.h"

namespace qm {

// Removes one found item as what the scan saw: a folder item is only ever
// emptied in place under `rules`, and only while it is still that folder; any
// other item is only ever deleted as itself (one holding bytes stays when the
// rules keep those). An item that changed stays with kChanged. A vanished
// item, or one where the scan saw nothing, is nothing to remove: an empty
// Removal. `progress` hears the running bytes inside a folder.
Removal CleanItem(Platform& platform, const FoundItem& item, const EmptyRules& rules = {},
                  const RemovalProgress& progress = {}, const StopCheck& stop = {});

// What a clean of the ticked rows takes: the items of the ticked rows and of
// the rows removed for measuring 0 bytes (a recycle-bin row only when shown
// and ticked), the bytes the scan measured for them, and whether a recycle-bin
// folder is among them. The window's question before a clean shows these,
// in both window sets: `items` counts what the shown ticked rows delete
// (ResultRow::Deletes: files and links, not folders that are only emptied,
// not read-only files that stay; registry entries; leftovers' files).
struct CleanSelection {
  size_t items = 0;
  int64_t bytes = 0;
  bool recycleBin = false;
  std::vector<std::string> games = {};  // uninstalled games whose leftovers go
  bool savesKept = false;          // some of their saves are moved aside first
  bool savesDeleted = false;       // some of their saves go
  bool registry = false;  // registry entries are among them: a backup comes first
};
CleanSelection SelectedForClean(const AppState& state);

// The reason a row shows for items that stayed, a mark in 【】 and maybe words
// after it, as the registry's reasons: "【只读】", "【无权限】", "【正在使用】",
// "【已挂载】", "【其他】已变化", "【其他】云端文件", "【其他】" or, for a
// leftover of a prefix where Wine runs, "【正在使用】Wine 正在运行"; empty for kNone.
std::string ReasonText(StayReason reason);

// Registry rows go first, all of a place's entries in one deletion through
// its platform's registry: before any change, everything about to go is
// written to a new backup file (RegistryBackupFolder(), named by the
// platform's RegistryLabel()), listed in AppState::WrittenBackups; no backup
// written, nothing changed. Entries that stay (Wine running, changed since
// the scan, no backup...) keep their rows with the registry's reason.
// Disables the clean button and cleans the selection row by row, each path
// once: a later row listing a path again shares what its first clean did. From the
// start and several times a second (even inside one large folder) it shows
// the bytes removed on the progress bar, out of the bytes selected, and as
// "正在清理... 已清理 X MB". At the end: fully cleaned rows leave the list; a
// row whose items did not all go stays, unticked, with the bytes that remain
// and the reason; unticked rows stay as they are; AppState keeps exactly the
// rows still listed with the items that stayed. The label gives the total and
// how many items stayed, and the button is enabled again. A stop request (the
// process is ending) ends the pass within one file operation, leaving the
// list and AppState as they were.
void CleanPass(AppState& state, Platform& platform, ResultsView& view);
// The same for rows of several places: each row's items go through the
// platform of its place (ResultRow::Place indexes `places`).
void CleanPass(AppState& state, const std::vector<ScanPlace>& places, ResultsView& view);

// Marks the rows of the given places (indexes into the clean's places) as
// left out, and no others: a clean takes nothing of theirs, not even the
// items of rows removed for measuring 0 bytes.
void LeaveOutPlaces(AppState& state, const std::vector<size_t>& places);

}  // namespace qm
