// The platform's file services and system facts on Windows, over a drive map
// of drive letters to folders: the real drives ("C:" to "C:\"), or folders of
// a test's own. Paths resolve part by part through handles, so no reparse
// point below a drive root is ever followed.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "platform/win32/folder_walk.h"
#include "platform/win32/handles.h"
#include "platform/windows_path.h"

namespace qm::win32 {

// The string form of the SID of the user this process runs as
// ("S-1-5-21-...-1001"); empty when the system does not say.
std::string CurrentUserSid();

class Win32Platform : public Platform {
 public:
  // Over the drive map, each drive's folder opened at once.
  explicit Win32Platform(const DriveMap& drives);
  // Over the drives that `findDrives` gives, asked on the first call of a
  // file service and on that call's thread, so that a window thread never
  // waits on a slow or empty drive. When `recycleBinOwner` names a SID, the
  // recycle bin lists only that user's folder of each bin.
  Win32Platform(std::function<DriveMap()> findDrives, std::string recycleBinOwner);

  bool Exists(const std::string& path) override;
  int Attributes(const std::string& path) override;
  int64_t FileSize(const std::string& path) override;
  FileSearch FindFirst(const std::string& pattern, FindFilter filter) override;
  bool DeleteFile(const FoundItem& item, StayReason* reason, int64_t* bytes) override;
  Removal EmptyFolder(const FoundItem& item, const EmptyRules& rules, const RemovalProgress& progress,
                      const StopCheck& stop) override;
  bool ReadFile(const std::string& path, std::string* bytes) override;
  int64_t FolderSize(const std::string& path, const StopCheck& stop, EntryId* id, FolderCount* count) override;
  std::vector<std::string> RecycleBinFolders(const StopCheck& stop) override;
  // Windows itself resolves a name ignoring letter case, with no listing.
  void HoldListings(bool) override {}
  std::string UserName() override;
  std::string ProfileFolder() override;
  std::string WindowsDirectory() override;
  std::string SystemDirectory() override;

 private:
  // The folder named by the first `depth` parts, opened for `access`;
  // invalid when a part is missing or is not a real folder.
  UniqueHandle OpenFolder(const WindowsPath& path, size_t depth, Access access) const;
  // The entry the whole path names (the drive root included), opened for
  // `access`, and what its handle says of it.
  UniqueHandle OpenEntry(const WindowsPath& path, Access access, EntryInfo* info) const;
  // Opens the folder the path names below its drive root to walk it, with
  // its parent and what its handle says; `reason` says why not (kNone: it is
  // missing).
  UniqueHandle OpenFolderToWalk(const WindowsPath& path, UniqueHandle* parent, EntryInfo* info,
                                StayReason* reason) const;
  // The per-user folders of the bins at one drive's root.
  void AddRecycleBinFolders(char drive, HANDLE root, const StopCheck& stop,
                            std::vector<std::string>* folders) const;
  // The drives' root folders, opened on the first call.
  const std::map<char, UniqueHandle>& Roots() const;
  const DriveRoots& RootIds() const;

  std::function<DriveMap()> findDrives_;
  std::string recycleBinOwner_;
  mutable std::once_flag opened_;
  mutable std::map<char, UniqueHandle> roots_;
  mutable DriveRoots rootIds_;
};

}  // namespace qm::win32
