// The long walks over everything below a folder: measuring and emptying.
// Both work relative to open folder descriptors and open each subfolder with
// O_NOFOLLOW, so a link is never followed, not even one swapped in for a
// folder during the walk. Entries whose names a Windows path cannot hold are
// passed over, and so are a subfolder that is a mapped drive's root and a
// mounted folder: like a volume mounted in a folder on Windows, they are
// reached only through their own letter, or not at all.
//
// The walks are iterative. Each folder is listed once, completely, before the
// walk descends; at most kOpenFolders folders are open at a time, and an
// ancestor closed for the budget is opened again through ".." of its child
// and must still be the same folder (device and inode), or the walk ends.
#pragma once

#include <cstdint>

#include "platform/posix/path_resolver.h"
#include "platform/platform.h"
#include "platform/posix/unique_fd.h"

namespace qm {

inline constexpr size_t kOpenFolders = 32;

// Opens the subfolder `name` of an open folder (whose identity is `parent`)
// for reading, to walk it. Invalid when it is missing, is a link (also one
// swapped in since a listing), is a mapped drive's root or a mounted folder;
// `reason` (when given) then says why: kNone when it is missing, kMounted for
// a mounted folder, kNoPermission when it cannot be read, kOther otherwise.
UniqueFd OpenSubfolder(int folder, const FolderId& parent, const char* name,
                       const DriveRoots& roots, StayReason* reason = nullptr);

// Bytes of the regular files below the folder (opened for reading). Links and
// other special entries count 0; unreadable subfolders are passed over. Asks
// `stop` between entries and returns what it counted when told to stop.
// Entries whose names a Windows path cannot hold count only with `anyName`.
int64_t SumFolder(UniqueFd folder, const DriveRoots& roots, const StopCheck& stop,
                  bool anyName = false);

// Removes everything below the folder (opened for reading) that `rules` do
// not keep: files and links are unlinked, subfolders emptied and removed. The
// folder itself stays. Passes over what it cannot delete and says why.
Removal RemoveContents(UniqueFd folder, const EmptyRules& rules, const DriveRoots& roots,
                       const RemovalProgress& progress, const StopCheck& stop);

// Why an entry stayed, from the errno of the call that failed to remove it.
StayReason ReasonOf(int error);

}  // namespace qm
