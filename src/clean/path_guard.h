// The guarded operations the clean pass removes junk with: a directory test, a
// file deletion, and EmptyDirectory, which refuses anything but an absolute
// drive path below a drive root and empties the folder in place. Both
// removals touch a found item only while it is still what the scan saw. All removal
// itself is the platform's; these functions decide what to ask it for.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qm {

// True when an entry exists at exactly the path and it is a directory (a link
// never is).
bool IsExistingDirectory(Platform& platform, const std::string& path);

// Deletes the file (or link) the item names, while it is still what the scan
// saw; attributes are left as they are, so a read-only file is not deleted.
// False when nothing was deleted; `reason` (when given) then says why the
// entry stayed (kNone: it was not there, kChanged: it is no longer the
// item). `bytes` (when given) is what the deletion freed.
bool RemoveFile(Platform& platform, const FoundItem& item, StayReason* reason = nullptr,
                int64_t* bytes = nullptr);

// Empties the folder the item names in place, while it is still the folder
// the scan saw: everything below it goes except what `rules` keep and what
// cannot be deleted; the folder itself, its mode, owner and extended
// attributes stay. A refused path (see ValidatePath) touches nothing and
// gives kOther. `progress` and `stop` are the platform's.
Removal EmptyDirectory(Platform& platform, const FoundItem& item, const EmptyRules& rules = {},
                       const RemovalProgress& progress = {}, const StopCheck& stop = {});

// True when the path may be handed to the removal: it starts with a letter,
// holds ":\" or ":/", and does not name a drive root in any spelling (doubled
// or mixed separators, "." and ".." components included).
bool ValidatePath(const std::string& path);

}  // namespace qm
