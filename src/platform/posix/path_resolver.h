// Windows paths resolved below a drive root, component by component, without
// following any link below the root. Every service of the platform reaches
// the file system through here.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/unique_fd.h"
#include "platform/windows_path.h"

namespace qm {

// Which folder an open descriptor is, and on which mount it lies.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t mount = 0;  // the mount ID; 0 where the kernel gives none
  bool operator==(const FolderId& other) const {
    return device == other.device && inode == other.inode;
  }
};
// False when the descriptor (opened for reading or O_PATH) cannot be examined
// or is no folder. Never waits on a remote file system (AT_STATX_DONT_SYNC).
bool IdentifyFolder(int fd, FolderId* id);
// The mount ID of the descriptor's mount as name_to_handle_at tells it, for
// kernels whose statx lacks STATX_MNT_ID; 0 when it cannot tell.
uint64_t MountIdByHandle(int fd);
// True when `child`, a folder inside `parent`, is a mount point: its mount ID
// differs from its parent's (which also tells a bind mount of the same file
// system), or, without mount IDs, its device does.
bool IsMountPoint(const FolderId& child, const FolderId& parent);

// A folder's entry as its listing gives it: the name and the listing's own
// type (d_type, DT_UNKNOWN where the file system tells none).
struct ListedEntry {
  std::string name;
  unsigned char type;
};
using Listing = std::shared_ptr<const std::vector<ListedEntry>>;

// Folder listings and folder spellings kept while a scan or a clean holds
// them: the case-insensitive look-up of many names in one large folder, the
// same folders looked up for rule after rule, and one folder searched for
// folders and then for files, each read or walked once. Safe to share
// between threads.
class ListingCache {
 public:
  void Hold(bool hold);
  // When held: the first entry (by bytes) of the folder that equals `name`
  // ignoring letter case, from the folder's listing read at most once.
  // False when none matches; `*used` is false when the cache is not held and
  // the caller must read the folder itself.
  bool Find(int folder, const std::string& name, std::string* stored, bool* used);
  // When held: how many of the first `limit` parts of `path` a look-up found
  // before as folders, with their names as stored joined by "/" in `stored`;
  // 0 when none (or not held). `missing` (when given) says whether one of
  // those parts was found missing in every letter case instead.
  size_t KnownFolders(const WindowsPath& path, size_t limit, std::string* stored,
                      bool* missing = nullptr);
  // When held: remembers that the first `count` parts of `path` are the
  // folders `stored` (names as stored, joined by "/").
  void RememberFolders(const WindowsPath& path, size_t count, const std::string& stored);
  // When held: remembers that the first `count` parts of `path` name
  // nothing, in any letter case.
  void RememberMissing(const WindowsPath& path, size_t count);
  // When held: the entries of the folder a search listed last, when
  // `folder` is that folder; null otherwise.
  Listing LastSearched(const FolderId& folder);
  // When held: remembers the entries of the folder a search just listed.
  void RememberSearched(const FolderId& folder, Listing entries);

 private:
  std::mutex mutex_;
  bool held_ = false;
  // Per folder (device, inode): each upper-cased name and its stored form.
  std::map<std::pair<dev_t, ino_t>, std::unordered_map<std::string, std::string>> listings_;
  // The drive letter and the parts as given, joined by "/": their stored names.
  std::unordered_map<std::string, std::string> folders_;
  std::unordered_set<std::string> missing_;  // keyed alike
  FolderId searched_;
  Listing searchedEntries_;
};

// The name under which `name` is stored in the open folder: `name` itself
// when it exists, else (unless `exact`) the first entry (by bytes) that
// equals it ignoring letter case (through `cache` when given and held). Fills
// `info` (lstat) when given. False when there is none, with errno ENOENT, or
// when the folder refused the look-up, with its errno.
bool LookUpName(int folder, const std::string& name, std::string* stored, struct stat* info,
                ListingCache* cache = nullptr, bool exact = false);

// One statx of the entry `name` of an open folder (type, mode, size, links,
// inode, mount), links not followed and nothing waited on.
bool StatEntry(int folder, const char* name, struct statx* info);
// True when a file system is mounted over the entry (a file bind-mounted over
// another), from its statx and the identity of the folder holding it.
bool IsMountedOver(const struct statx& info, const FolderId& folder);

// Why an entry stayed, from the errno of the call that failed to remove it.
StayReason ReasonOf(int error);

// Why an entry that was looked for could not be reached, from the errno of
// the look-up: kNone only for "no such file"; a link or file now on the path
// is kChanged, a mount kMounted, no search permission kNoPermission.
StayReason WhyUnreachable(int error);

// The root folders of the mapped drives, known by device and inode, so that a
// drive whose folder lies inside another drive's tree is recognised when a
// walk meets it.
class DriveRoots {
 public:
  void Add(const struct stat& info) { ids_.emplace_back(info.st_dev, info.st_ino); }
  bool Contains(const struct stat& info) const { return Contains(info.st_dev, info.st_ino); }
  bool Contains(const FolderId& id) const { return Contains(id.device, id.inode); }

 private:
  bool Contains(dev_t device, ino_t inode) const;

  std::vector<std::pair<dev_t, ino_t>> ids_;
};

// An entry found below a drive root.
struct FoundEntry {
  UniqueFd folder;  // the folder holding it, opened O_PATH
  std::string name; // its name as stored
  struct stat info; // its own status; a link is not followed
};

// Resolves paths over a drive map. Each drive's root folder is opened once,
// here, so that every look-up starts from the folder the map named, and a
// drive whose folder cannot be opened is not mapped.
class PathResolver {
 public:
  explicit PathResolver(const DriveMap& drives);

  // The mapped drives in letter order.
  std::vector<char> Drives() const;
  // The drive's root folder (opened O_PATH, owned by the resolver); -1 when
  // the drive is not mapped.
  int Root(char drive) const;
  // Every mapped drive's root folder.
  const DriveRoots& Roots() const { return rootIds_; }
  // Opens the folder named by the first `depth` parts of the path, O_PATH or
  // (with `access` O_RDONLY) to list it; a folder is opened for reading only
  // once it is known to be no mount. Parts from index `exactFrom` on are
  // looked up in their exact spelling only. Invalid when a part is missing,
  // is not a folder or is a mounted folder; `reason` (when given) then says
  // why (see WhyUnreachable). With O_PATH, a last part that is no folder is
  // not looked at here: every *at call relative to it fails with ENOTDIR.
  UniqueFd OpenFolder(const WindowsPath& path, size_t depth, int access,
                      size_t exactFrom = SIZE_MAX, StayReason* reason = nullptr) const;
  // The entry the whole path names; its last `listedParts` parts are looked
  // up exactly. The drive root itself is no entry: false for it, as for a
  // missing path; `reason` (when given) says why (kNone: it is missing).
  bool FindEntry(const WindowsPath& path, FoundEntry* entry, size_t listedParts = 0,
                 StayReason* reason = nullptr) const;
  // FindEntry in two steps: the folder holding the entry, opened O_PATH, and
  // then the entry in it, so that one folder can serve several entries.
  UniqueFd OpenEntryFolder(const WindowsPath& path, size_t listedParts, StayReason* reason) const;
  bool FindEntryIn(int folder, const WindowsPath& path, size_t listedParts, std::string* name,
                   struct stat* info, StayReason* reason) const;
  // The path's leading parts that exist, as stored: each looked up as
  // LookUpName does, going on only through real folders (no link), up to the
  // first part that is missing or no folder, which is the last one given.
  std::vector<std::string> StoredNames(const WindowsPath& path) const;
  // See Platform::HoldListings.
  void HoldListings(bool hold) { listings_.Hold(hold); }
  // The listings held, for the searches.
  ListingCache& Listings() const { return listings_; }

 private:
  std::map<char, UniqueFd> roots_;
  DriveRoots rootIds_;
  mutable ListingCache listings_;
};

}  // namespace qm
