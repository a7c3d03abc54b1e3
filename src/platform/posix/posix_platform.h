// The platform's file services and system facts on a POSIX system, over a
// drive map of Windows drive letters to host folders.
#pragma once

#include <mutex>
#include <string>

#include "platform/posix/path_resolver.h"
#include "platform/platform.h"

namespace qm {

class PosixPlatform : public Platform {
 public:
  // A non-empty `userName` is the user name the platform reports, as the
  // user of a place found on this machine.
  explicit PosixPlatform(const DriveMap& drives, std::string userName = {})
      : resolver_(drives), drives_(drives), userName_(std::move(userName)) {}

  bool Exists(const std::string& path) override;
  int Attributes(const std::string& path) override;
  int64_t FileSize(const std::string& path) override;
  FileSearch FindFirst(const std::string& pattern, FindFilter filter) override;
  bool DeleteFile(const FoundItem& item, StayReason* reason, int64_t* bytes) override;
  Removal EmptyFolder(const FoundItem& item, const EmptyRules& rules,
                      const RemovalProgress& progress, const StopCheck& stop) override;
  bool ReadFile(const std::string& path, std::string* bytes) override;
  int64_t FolderSize(const std::string& path, const StopCheck& stop, EntryId* id, FolderCount* count) override;
  std::vector<std::string> RecycleBinFolders(const StopCheck& stop) override;
  void HoldListings(bool hold) override;
  std::string HostPath(const std::string& path) override;
  std::string UserName() override;
  std::string WindowsDirectory() override;
  std::string SystemDirectory() override;

 private:
  // The status of the entry the path names, the drive root included.
  bool StatPath(const WindowsPath& parsed, struct stat* info);
  // Opens the folder the item names below its drive root for reading, to
  // walk it, while it is still what the item expects; `reason` says why not
  // (kNone: it is missing).
  UniqueFd OpenFolderToWalk(const FoundItem& item, StayReason* reason, FoundEntry* entry);
  // The per-user folders of the bins at one drive's root.
  void AddRecycleBinFolders(char drive, const StopCheck& stop, std::vector<std::string>* folders);

  // The folder holding the file the path names, for DeleteFile: while the
  // listings are held, the folder of the file before when the path names it
  // in the same words, since a clean deletes many files of one folder in a
  // row; otherwise one opened into `own`, so that nothing stays open after
  // the call. -1 when it cannot be opened; `reason` says why.
  int DeleteFolderOf(const WindowsPath& parsed, size_t listedParts, UniqueFd* own, StayReason* reason);

  PathResolver resolver_;
  const DriveMap drives_;
  const std::string userName_;
  std::mutex deleteMutex_;  // guards the three below
  bool held_ = false;
  std::string lastFolderKey_;
  UniqueFd lastFolder_;
};

}  // namespace qm
