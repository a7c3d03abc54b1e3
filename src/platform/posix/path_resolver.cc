#include "platform/posix/path_resolver.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/posix/folder_reader.h"
#include "platform/posix/kernel_seam.h"
#include "platform/names.h"
#include "platform/text.h"

namespace qm {

namespace {

// The relative path in one call, refusing every link on the way and any
// escape from the root. Fails (for the careful walk to decide) when a part is
// missing in this letter case, is a link, or the kernel lacks openat2.
UniqueFd OpenBeneath(int root, const std::string& relative, int flags) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  return UniqueFd(static_cast<int>(syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how)));
}

// `stored`, the first `from` parts as stored, followed by the path's parts
// up to `to` as given, joined by "/".
std::string SpelledPath(std::string stored, const WindowsPath& path, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (!stored.empty()) stored += '/';
    stored += path.parts[i];
  }
  return stored;
}

// The key of the first `count` parts of the path among the spellings kept.
std::string FolderKey(const WindowsPath& path, size_t count) {
  std::string key(1, path.drive);
  for (size_t i = 0; i < count; ++i) {
    key += '/';
    key += path.parts[i];
  }
  return key;
}

// Opens the folder `name` of the open folder O_PATH, refusing a link, a file
// and a mount: no mount below is ever entered, or triggered (an automount
// point) or waited on (a dead network mount), before its mount is checked.
UniqueFd OpenFolderPart(int folder, const FolderId& parent, const char* name, FolderId* id) {
  UniqueFd part(openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!part.valid()) return {};
  if (!IdentifyFolder(part.get(), id)) {
    errno = ENOTDIR;
    return {};
  }
  if (IsMountPoint(*id, parent)) {
    errno = EXDEV;
    return {};
  }
  return part;
}

// One part after another, matching each part before `exactFrom` ignoring
// letter case when its exact name is missing, and refusing a mounted folder.
// The walk starts below the first `known` parts when they still open as
// `stored` says, and the cache remembers how far it got.
UniqueFd OpenStepByStep(int root, const WindowsPath& path, size_t depth, size_t exactFrom,
                        ListingCache* cache, size_t known, std::string stored) {
  UniqueFd current;
  FolderId here;
  if (known > 0) {
    current = OpenBeneath(root, stored, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (!current.valid() || !IdentifyFolder(current.get(), &here)) {
      current = UniqueFd();
      known = 0;
      stored.clear();
    }
  }
  if (known == 0 && !IdentifyFolder(root, &here)) return {};
  size_t reached = known;
  for (; reached < depth; ++reached) {
    const int folder = current.valid() ? current.get() : root;
    const std::string& part = path.parts[reached];
    FolderId id;
    UniqueFd next = OpenFolderPart(folder, here, part.c_str(), &id);
    std::string name = part;
    if (!next.valid() && errno == ENOENT && reached < exactFrom &&
        LookUpName(folder, part, &name, nullptr, cache)) {
      next = OpenFolderPart(folder, here, name.c_str(), &id);
    }
    if (!next.valid()) break;
    if (!stored.empty()) stored += '/';
    stored += name;
    current = std::move(next);
    here = id;
  }
  const int error = errno;
  if (reached > known) cache->RememberFolders(path, reached, stored);
  // Missing in every letter case: the next look-up through it ends at once.
  if (reached < depth && error == ENOENT && reached < exactFrom) {
    cache->RememberMissing(path, reached + 1);
  }
  if (reached < depth) {
    errno = error;
    return {};
  }
  return current;
}

std::pair<dev_t, ino_t> KeyOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// Reads the folder for the entries that equal `name` ignoring letter case;
// the first by bytes.
bool FindIgnoringCase(int folder, const std::string& name, std::string* stored) {
  FolderReader reader(UniqueFd(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  std::string best;
  while (const dirent* entry = reader.Next()) {
    std::string candidate = entry->d_name;
    if (!names::EqualIgnoringCase(candidate, name) || !names::IsWindowsName(candidate)) continue;
    if (best.empty() || candidate < best) best = std::move(candidate);
  }
  if (best.empty()) return false;
  *stored = std::move(best);
  return true;
}

}  // namespace

bool IdentifyFolder(int fd, FolderId* id) {
  struct statx info;
  if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
            STATX_TYPE | STATX_INO | STATX_MNT_ID, &info) != 0 ||
      !S_ISDIR(info.stx_mode)) {
    return false;
  }
  id->device = makedev(info.stx_dev_major, info.stx_dev_minor);
  id->inode = info.stx_ino;
  const MountIds source = Kernel().mountIds;
  if (source == MountIds::kStatx && (info.stx_mask & STATX_MNT_ID) != 0) {
    id->mount = info.stx_mnt_id;
  } else {
    id->mount = source == MountIds::kNone ? 0 : MountIdByHandle(fd);
  }
  return true;
}

bool StatEntry(int folder, const char* name, struct statx* info) {
  return statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
               STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_NLINK | STATX_INO | STATX_MNT_ID,
               info) == 0;
}

bool IsMountedOver(const struct statx& info, const FolderId& folder) {
  if ((info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  if ((info.stx_mask & STATX_MNT_ID) != 0 && folder.mount != 0) {
    return info.stx_mnt_id != folder.mount;
  }
  return makedev(info.stx_dev_major, info.stx_dev_minor) != folder.device;
}

uint64_t MountIdByHandle(int fd) {
  // Only the mount ID is wanted: a handle of no bytes is "too small", and
  // the kernel still reports the mount.
  file_handle handle{};
  int mount = 0;
  const int done = name_to_handle_at(fd, "", &handle, &mount, AT_EMPTY_PATH);
  return (done == 0 || errno == EOVERFLOW) && mount > 0 ? static_cast<uint64_t>(mount) : 0;
}

StayReason ReasonOf(int error) {
  switch (error) {
    case EROFS:
      return StayReason::kReadOnly;
    case EACCES:
    case EPERM:
      return StayReason::kNoPermission;
    case EBUSY:
    case ETXTBSY:
      return StayReason::kInUse;
    default:
      return StayReason::kOther;
  }
}

StayReason WhyUnreachable(int error) {
  switch (error) {
    case ENOENT:
      return StayReason::kNone;
    case ELOOP:
    case ENOTDIR:
      return StayReason::kChanged;
    case EXDEV:
      return StayReason::kMounted;
    default:
      return ReasonOf(error);
  }
}

bool IsMountPoint(const FolderId& child, const FolderId& parent) {
  if (child.mount != 0 && parent.mount != 0) return child.mount != parent.mount;
  return child.device != parent.device;
}

void ListingCache::Hold(bool hold) {
  std::lock_guard lock(mutex_);
  held_ = hold;
  listings_.clear();
  folders_.clear();
  missing_.clear();
  searchedEntries_.reset();
}

Listing ListingCache::LastSearched(const FolderId& folder) {
  std::lock_guard lock(mutex_);
  return held_ && searchedEntries_ && searched_ == folder ? searchedEntries_ : nullptr;
}

void ListingCache::RememberSearched(const FolderId& folder, Listing entries) {
  std::lock_guard lock(mutex_);
  if (!held_) return;
  searched_ = folder;
  searchedEntries_ = std::move(entries);
}

size_t ListingCache::KnownFolders(const WindowsPath& path, size_t limit, std::string* stored,
                                  bool* missing) {
  std::lock_guard lock(mutex_);
  if (missing) *missing = false;
  if (!held_ || (folders_.empty() && missing_.empty())) return 0;
  std::string key = FolderKey(path, limit);
  for (size_t count = limit; count > 0; --count) {
    if (missing && missing_.contains(key)) {
      *missing = true;
      return 0;
    }
    auto found = folders_.find(key);
    if (found != folders_.end()) {
      *stored = found->second;
      return count;
    }
    key.resize(key.size() - path.parts[count - 1].size() - 1);
  }
  return 0;
}

void ListingCache::RememberMissing(const WindowsPath& path, size_t count) {
  std::lock_guard lock(mutex_);
  if (held_ && count > 0) missing_.insert(FolderKey(path, count));
}

void ListingCache::RememberFolders(const WindowsPath& path, size_t count, const std::string& stored) {
  std::lock_guard lock(mutex_);
  if (held_ && count > 0) folders_[FolderKey(path, count)] = stored;
}

bool ListingCache::Find(int folder, const std::string& name, std::string* stored, bool* used) {
  std::lock_guard lock(mutex_);
  *used = held_;
  struct stat info;
  if (!held_ || fstat(folder, &info) != 0) return false;
  auto [listing, fresh] = listings_.try_emplace(KeyOf(info));
  if (fresh) {
    FolderReader reader(UniqueFd(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    while (const dirent* entry = reader.Next()) {
      std::string candidate = entry->d_name;
      if (!names::IsWindowsName(candidate)) continue;
      auto [kept, added] = listing->second.try_emplace(text::UpperAscii(candidate), candidate);
      if (!added && candidate < kept->second) kept->second = std::move(candidate);
    }
  }
  auto found = listing->second.find(text::UpperAscii(name));
  if (found == listing->second.end()) return false;
  *stored = found->second;
  return true;
}

bool LookUpName(int folder, const std::string& name, std::string* stored, struct stat* info,
                ListingCache* cache, bool exact) {
  struct stat scratch;
  struct stat* status = info ? info : &scratch;
  if (fstatat(folder, name.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0) {
    *stored = name;
    return true;
  }
  if (errno != ENOENT || exact) return false;
  std::string best;
  bool cached = false;
  bool found = cache && cache->Find(folder, name, &best, &cached);
  if (!cached) found = FindIgnoringCase(folder, name, &best);
  // A cached name may be gone since: the look-up then finds nothing.
  if (!found) {
    errno = ENOENT;
    return false;
  }
  if (fstatat(folder, best.c_str(), status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *stored = std::move(best);
  return true;
}

bool DriveRoots::Contains(dev_t device, ino_t inode) const {
  for (const auto& [rootDevice, rootInode] : ids_) {
    if (rootDevice == device && rootInode == inode) return true;
  }
  return false;
}

PathResolver::PathResolver(const DriveMap& drives) {
  for (const auto& [drive, folder] : drives) {
    // Links up to and at the root are the map's own business and are followed.
    UniqueFd root(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info;
    if (!root.valid() || fstat(root.get(), &info) != 0) continue;
    rootIds_.Add(info);
    roots_[drive] = std::move(root);
  }
}

std::vector<char> PathResolver::Drives() const {
  std::vector<char> drives;
  for (const auto& [drive, root] : roots_) drives.push_back(drive);
  return drives;
}

int PathResolver::Root(char drive) const {
  auto found = roots_.find(drive);
  return found == roots_.end() ? -1 : found->second.get();
}

UniqueFd PathResolver::OpenFolder(const WindowsPath& path, size_t depth, int access,
                                  size_t exactFrom, StayReason* reason) const {
  StayReason scratch;
  StayReason& why = reason ? *reason : scratch;
  why = StayReason::kOther;
  const int root = Root(path.drive);
  if (root < 0 || depth > path.parts.size()) return {};
  if (depth == 0) {
    UniqueFd folder(openat(root, ".", access | O_DIRECTORY | O_CLOEXEC));
    why = folder.valid() ? StayReason::kNone : WhyUnreachable(errno);
    return folder;
  }
  // The last part is opened O_PATH without O_DIRECTORY, which neither
  // triggers an automount nor crosses a mount (RESOLVE_NO_XDEV). Whether it
  // is a folder is left to the next call on it, which fails with ENOTDIR
  // otherwise: the look-up of each item of a clean costs no statx of its
  // folder. Folders found before in another letter case are opened as they
  // are stored.
  std::string known;
  bool missing = false;
  const size_t knownParts =
      listings_.KnownFolders(path, std::min(depth, exactFrom), &known, &missing);
  if (missing) {
    why = StayReason::kNone;
    errno = ENOENT;
    return {};
  }
  UniqueFd folder = OpenBeneath(root, SpelledPath(known, path, knownParts, depth),
                                O_PATH | O_NOFOLLOW | O_CLOEXEC);
  // A mount or link on the way is refused, not looked for in another spelling.
  if (!folder.valid() && errno != EXDEV && errno != ELOOP && errno != ENOTDIR) {
    folder = OpenStepByStep(root, path, depth, exactFrom, &listings_, knownParts, std::move(known));
  }
  if (folder.valid() && access != O_PATH) {
    folder = UniqueFd(Kernel().openFolder(folder.get(), ".", access | O_DIRECTORY | O_CLOEXEC));
  }
  why = folder.valid() ? StayReason::kNone : WhyUnreachable(errno);
  return folder;
}

std::vector<std::string> PathResolver::StoredNames(const WindowsPath& path) const {
  std::vector<std::string> names;
  const int root = Root(path.drive);
  if (root < 0) return names;
  std::string known;
  const size_t knownParts = listings_.KnownFolders(path, path.parts.size(), &known);
  UniqueFd folder;
  FolderId id;
  if (knownParts > 0) {
    folder = OpenBeneath(root, known, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (folder.valid() && IdentifyFolder(folder.get(), &id)) {
      names = text::Split(known, "/");
    } else {
      folder = UniqueFd();
    }
  }
  if (!folder.valid()) folder = UniqueFd(openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (size_t i = names.size(); i < path.parts.size() && folder.valid(); ++i) {
    std::string stored;
    struct stat info;
    if (!LookUpName(folder.get(), path.parts[i], &stored, &info, &listings_)) break;
    folder = S_ISDIR(info.st_mode) ? UniqueFd(openat(folder.get(), stored.c_str(),
                                                     O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
                                   : UniqueFd();
    names.push_back(std::move(stored));
  }
  return names;
}

UniqueFd PathResolver::OpenEntryFolder(const WindowsPath& path, size_t listedParts,
                                       StayReason* reason) const {
  *reason = StayReason::kOther;
  if (path.parts.empty()) return {};
  const size_t last = path.parts.size() - 1;
  const size_t exactFrom = listedParts > last ? 0 : last + 1 - listedParts;
  return OpenFolder(path, last, O_PATH, exactFrom, reason);
}

bool PathResolver::FindEntryIn(int folder, const WindowsPath& path, size_t listedParts,
                               std::string* name, struct stat* info, StayReason* reason) const {
  if (!LookUpName(folder, path.parts.back(), name, info, &listings_, listedParts > 0)) {
    *reason = WhyUnreachable(errno);
    return false;
  }
  *reason = StayReason::kNone;
  return !path.endsWithSeparator || S_ISDIR(info->st_mode);
}

bool PathResolver::FindEntry(const WindowsPath& path, FoundEntry* entry, size_t listedParts,
                             StayReason* reason) const {
  StayReason scratch;
  StayReason& why = reason ? *reason : scratch;
  UniqueFd folder = OpenEntryFolder(path, listedParts, &why);
  if (!folder.valid() || !FindEntryIn(folder.get(), path, listedParts, &entry->name, &entry->info, &why)) {
    return false;
  }
  entry->folder = std::move(folder);
  return true;
}

}  // namespace qm
