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
// and must still be the same folder (device and inode), or the walk ends. A
// folder that is one of its own ancestors (a bind mount where the kernel
// cannot tell mounts apart) is never entered, so no walk can loop.
//
// A file is looked at with one statx, which also tells whether it is mounted
// over (never measured or removed) and how many names it has: a file with
// several counts once in a measurement and frees bytes only with its last.
#pragma once

#include <cstdint>

#include "platform/posix/path_resolver.h"
#include "platform/platform.h"
#include "platform/posix/unique_fd.h"

namespace qm {

inline constexpr size_t kOpenFolders = 32;

// Opens the subfolder `name` of an open folder (whose identity is `parent`)
// for reading, to walk it: first O_PATH, and for reading only once it is
// known to be no mount, so that a mount below is never triggered or waited
// on. Invalid when it is missing, is a link or a file (also one swapped in
// since a listing), is a mapped drive's root or a mounted folder; `reason`
// (when given) then says why: kNone when it is missing, kMounted for a
// mounted folder, kChanged for a link or file, kNoPermission when it cannot
// be read, kOther otherwise. `id` (when given) receives its identity.
UniqueFd OpenSubfolder(int folder, const FolderId& parent, const char* name,
                       const DriveRoots& roots, StayReason* reason = nullptr,
                       FolderId* id = nullptr);

// Bytes of the regular files below the folder (opened for reading). Links and
// other special entries count 0; unreadable subfolders are passed over. Asks
// `stop` between entries and returns what it counted when told to stop.
// Entries whose names a Windows path cannot hold count only with `anyName`.
// `count` (when given) adds the files and links that emptying would delete.
int64_t SumFolder(UniqueFd folder, const DriveRoots& roots, const StopCheck& stop,
                  bool anyName = false, FolderCount* count = nullptr);

// Removes everything below the folder (opened for reading) that `rules` do
// not keep: files and links are unlinked, subfolders emptied and removed. The
// folder itself stays, and must list as empty afterwards unless something
// was kept. Passes over what it cannot delete or examine and says why; a
// listing that fails part way keeps the folder (its reason).
Removal RemoveContents(UniqueFd folder, const EmptyRules& rules, const DriveRoots& roots,
                       const RemovalProgress& progress, const StopCheck& stop);

}  // namespace qm
