#include "platform/posix/path_resolver.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/posix/folder_reader.h"
#include "platform/names.h"
#include "platform/text.h"

namespace qm {

namespace {

// The whole relative path in one call, refusing every link on the way and any
// escape from the root. Fails (for the careful walk to decide) when a part is
// missing in this letter case, is a link, or the kernel lacks openat2.
UniqueFd OpenExactly(int root, const WindowsPath& path, size_t depth, int flags) {
  std::string relative;
  for (size_t i = 0; i < depth; ++i) {
    if (i) relative += '/';
    relative += path.parts[i];
  }
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
  return UniqueFd(static_cast<int>(syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how)));
}

// One part after another with O_NOFOLLOW, matching each part ignoring letter
// case when its exact name is missing, and refusing a mounted folder.
UniqueFd OpenStepByStep(int root, const WindowsPath& path, size_t depth, int access,
                        ListingCache* cache) {
  UniqueFd current;
  FolderId here;
  if (!IdentifyFolder(root, &here)) return {};
  for (size_t i = 0; i < depth; ++i) {
    int folder = i == 0 ? root : current.get();
    int flags = (i + 1 == depth ? access : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd next(openat(folder, path.parts[i].c_str(), flags));
    std::string stored;
    if (!next.valid() && errno == ENOENT &&
        LookUpName(folder, path.parts[i], &stored, nullptr, cache)) {
      next = UniqueFd(openat(folder, stored.c_str(), flags));
    }
    FolderId id;
    if (!next.valid() || !IdentifyFolder(next.get(), &id) || IsMountPoint(id, here)) return {};
    current = std::move(next);
    here = id;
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
  if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &info) != 0) {
    return false;
  }
  id->device = makedev(info.stx_dev_major, info.stx_dev_minor);
  id->inode = info.stx_ino;
  id->mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
  return true;
}

bool IsMountPoint(const FolderId& child, const FolderId& parent) {
  if (child.mount != 0 && parent.mount != 0) return child.mount != parent.mount;
  return child.device != parent.device;
}

void ListingCache::Hold(bool hold) {
  std::lock_guard lock(mutex_);
  held_ = hold;
  listings_.clear();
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
                ListingCache* cache) {
  struct stat scratch;
  struct stat* status = info ? info : &scratch;
  if (fstatat(folder, name.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0) {
    *stored = name;
    return true;
  }
  if (errno != ENOENT) return false;
  std::string best;
  bool cached = false;
  bool found = cache && cache->Find(folder, name, &best, &cached);
  if (!cached) found = FindIgnoringCase(folder, name, &best);
  // A cached name may be gone since: the look-up then finds nothing.
  if (!found || fstatat(folder, best.c_str(), status, AT_SYMLINK_NOFOLLOW) != 0) return false;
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

UniqueFd PathResolver::OpenFolder(const WindowsPath& path, size_t depth, int access) const {
  int root = Root(path.drive);
  if (root < 0 || depth > path.parts.size()) return {};
  if (depth == 0) return UniqueFd(openat(root, ".", access | O_DIRECTORY | O_CLOEXEC));
  UniqueFd folder = OpenExactly(root, path, depth, access | O_DIRECTORY | O_CLOEXEC);
  if (folder.valid()) return folder;
  // A mounted folder on the way is refused, not looked for in another spelling.
  if (errno == EXDEV) return {};
  return OpenStepByStep(root, path, depth, access, &listings_);
}

bool PathResolver::FindEntry(const WindowsPath& path, FoundEntry* entry) const {
  if (path.parts.empty()) return false;
  UniqueFd folder = OpenFolder(path, path.parts.size() - 1, O_PATH);
  if (!folder.valid()) return false;
  if (!LookUpName(folder.get(), path.parts.back(), &entry->name, &entry->info, &listings_)) {
    return false;
  }
  if (path.endsWithSeparator && !S_ISDIR(entry->info.st_mode)) return false;
  entry->folder = std::move(folder);
  return true;
}

}  // namespace qm
