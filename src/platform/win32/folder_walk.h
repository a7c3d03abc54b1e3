// The long walks over everything below an open folder: measuring and
// removing. Every subfolder is opened through its parent's handle and checked
// on its own handle, so a reparse point is never entered, not even one
// swapped in for a folder during the walk; and a subfolder that is a mapped
// drive's root is that drive's, as a volume mounted in a folder is.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/handles.h"

namespace qm::win32 {

// The root folders of the mapped drives, known by volume and file index.
class DriveRoots {
 public:
  void Add(const EntryInfo& info) { ids_.emplace_back(info.volume, info.index); }
  bool Contains(const EntryInfo& info) const;

 private:
  std::vector<std::pair<uint64_t, uint64_t>> ids_;
};

// Opens the subfolder `name` of an open folder to walk it (kList).
// Invalid when it is missing, is a reparse point or is a mapped drive's root.
UniqueHandle OpenSubfolder(HANDLE folder, const std::string& name, Access access,
                           const DriveRoots& roots);

// Deletes the (empty) folder `name` of the open folder, but only while it is
// still the folder that `emptied` describes.
bool DeleteFolderAt(HANDLE folder, const std::string& name, const EntryInfo& emptied);

// Bytes of the regular files below the open folder, saturating at the
// largest value. Reparse points count 0; unreadable subfolders are passed
// over. Asks `stop` between entries and returns what it counted when told to.
int64_t SumFolder(HANDLE folder, const DriveRoots& roots, const StopCheck& stop);

// Why the system refused to delete an entry, from its error code.
StayReason ReasonOf(DWORD error);

// Removes everything below the open folder (opened kList) but what `rules`
// keep: files and reparse points are deleted as themselves, subfolders
// emptied and deleted. Passes over what it cannot delete, noting the first
// reason. `progress` hears the bytes removed after each file; `stop` is
// asked between entries.
Removal RemoveContents(HANDLE folder, const EmptyRules& rules, const DriveRoots& roots,
                       const RemovalProgress& progress, const StopCheck& stop);

}  // namespace qm::win32
