// The long walks over everything below an open folder: measuring and
// removing. Every subfolder is opened through its parent's handle and checked
// on its own handle, so a link is never entered, not even one swapped in for
// a folder during the walk; and a subfolder that is a mapped drive's root is
// that drive's, as a volume mounted in a folder is.
//
// The walks are iterative. Each folder is listed once, completely, before the
// walk descends. Of the folders above the one being walked, only some stay
// open (KeptOpen), never more than kOpenFolders; one that was closed is opened
// again by name from the nearest open folder above it, and every folder on
// the way must still be the one the walk entered (volume and file index), or
// the walk ends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/handles.h"

namespace qm::win32 {

// The most folder handles a walk holds besides the folder it was given.
inline constexpr size_t kOpenFolders = 64;

// Whether the walk keeps the folder `depth` levels below its start open while
// it is `top` levels down: the top and the folder above it, and for every
// power p of 8, the last 8 multiples of p above the top. Going down closes
// folders that are never needed open again; going up re-opens a stretch from
// the nearest open folder, and the stretches grow by 8 for each power, so a
// chain of n folders is opened about log8(n) times over with at most
// 8 log8(n) + 2 handles.
bool KeptOpen(size_t depth, size_t top);

// The root folders of the mapped drives, known by volume and file index.
class DriveRoots {
 public:
  void Add(const EntryInfo& info) { ids_.emplace_back(info.volume, info.index); }
  bool Contains(const EntryInfo& info) const;

 private:
  std::vector<std::pair<uint64_t, uint64_t>> ids_;
};

// Opens the subfolder `name` of an open folder to walk it, opened for
// `access` and described by `info`. Invalid when it is missing, is no real
// folder or is a mapped drive's root; `reason` then says why: kNone when it
// is missing, kCloudFile for a cloud placeholder, kOther for another entry.
UniqueHandle OpenSubfolder(HANDLE folder, const std::string& name, Access access, const DriveRoots& roots,
                           EntryInfo* info, StayReason* reason);

// Deletes the open entry `name` of the open folder (`entry`, which `info`
// describes), closing the handle. True only when the name is gone afterwards:
// an entry that is still there (another program holds it open where the
// system lacks POSIX semantics) stays with kInUse, and `reason` says why.
bool DeleteEntry(HANDLE folder, const std::string& name, UniqueHandle entry, const EntryInfo& info,
                 StayReason* reason);

// Deletes the (empty) folder `name` of the open folder, but only while it is
// still the folder that `emptied` describes. `reason` says why it stayed
// (kNone: it is gone).
bool DeleteFolderAt(HANDLE folder, const std::string& name, const EntryInfo& emptied, StayReason* reason);

// Bytes of the files below the open folder, saturating at the largest value.
// Links count 0; unreadable subfolders are passed over. Asks `stop` between
// entries and returns what it counted when told to. `count` (when given)
// adds the files and links that emptying would delete.
int64_t SumFolder(HANDLE folder, const DriveRoots& roots, const StopCheck& stop, FolderCount* count = nullptr);

// Why the system refused to delete an entry, from its error code.
StayReason ReasonOf(DWORD error);

// Removes everything below the open folder (opened kList) but what `rules`
// keep and cloud placeholders: files and links are deleted as themselves,
// subfolders emptied and deleted. Passes over what it cannot delete, noting
// the first reason. `progress` hears the bytes removed after each file;
// `stop` is asked between entries.
Removal RemoveContents(HANDLE folder, const EmptyRules& rules, const DriveRoots& roots,
                       const RemovalProgress& progress, const StopCheck& stop);

}  // namespace qm::win32
