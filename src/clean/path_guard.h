// The guarded operations the clean pass removes junk with: a directory test, a
// file deletion, and EmptyDirectory, which refuses anything but an absolute
// drive path below a drive root and empties the folder in place. All removal
// itself is the platform's; these functions decide what to ask it for.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qm {

// True when an entry exists at exactly the path and it is a directory (a link
// never is).
bool IsExistingDirectory(Platform& platform, const std::string& path);

// Deletes the file (or link) at the path; attributes are left as they are, so
// a read-only file is not deleted. False when nothing was deleted; `reason`
// (when given) then says why the entry stayed (kNone: it was not there,
// kOther: a folder). `bytes` (when given) is the size of what went.
bool RemoveFile(Platform& platform, const std::string& path, StayReason* reason = nullptr,
                int64_t* bytes = nullptr);

// Empties the folder in place: everything below it goes except what `rules`
// keep and what cannot be deleted; the folder itself, its mode, owner and
// extended attributes stay. A refused path (see ValidatePath) touches nothing
// and gives kOther. `progress` and `stop` are the platform's.
Removal EmptyDirectory(Platform& platform, const std::string& path, const EmptyRules& rules = {},
                       const RemovalProgress& progress = {}, const StopCheck& stop = {});

// True when the path may be handed to the removal: it starts with a letter,
// holds ":\" or ":/", and does not name a drive root in any spelling (doubled
// or mixed separators, "." and ".." components included).
bool ValidatePath(const std::string& path);

// Creates the folder and every missing folder above it. A path written with
// forward slashes is a single level here and creates nothing. Returns 1 when
// created, 0 when the folder was already there, -1 on failure. After a failure
// below a folder that already existed, the folders this call created are
// removed again; a folder it did not create is never removed.
int CreateDirectoryPath(Platform& platform, const std::string& path);

}  // namespace qm
