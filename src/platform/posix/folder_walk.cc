#include "platform/posix/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "platform/names.h"

namespace qm {

namespace {

constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool Stopped(const StopCheck& stop) { return stop && stop(); }

// Calls `visit(entry)` for every entry of the open folder other than "." and
// "..", reading the listing in large blocks straight from the kernel. `visit`
// returns false to end the listing early.
template <typename Visit>
void ListFolder(int folder, Visit visit) {
  alignas(dirent64) char buffer[32768];
  for (;;) {
    ssize_t got = getdents64(folder, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (!visit(entry)) return;
    }
  }
}

// The kind of an entry from the listing, asking the file system only when the
// listing does not say.
unsigned char KindOf(int folder, const dirent64* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type;
  struct stat info;
  if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  return S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
}

// One folder on the walk's current path.
struct Level {
  std::string name;  // its name in the folder above (empty for the top)
  FolderId id;
  UniqueFd fd;       // closed while it is more than kOpenFolders above the top
  bool listed = false;
  std::vector<std::string> subfolders;  // found by the listing, still to visit
  size_t next = 0;
  StayReason reason = StayReason::kNone;  // the first reason something below stayed

  void Keep(StayReason why) {
    if (reason == StayReason::kNone) reason = why;
  }
};

// The path from the walk's top folder down to the folder being walked, with
// at most kOpenFolders of them open.
class FolderPath {
 public:
  explicit FolderPath(const DriveRoots& roots) : roots_(roots) {}

  bool Start(UniqueFd top) {
    Level level;
    if (!top.valid() || !IdentifyFolder(top.get(), &level.id)) return false;
    level.fd = std::move(top);
    levels_.push_back(std::move(level));
    return true;
  }
  bool Empty() const { return levels_.empty(); }
  size_t Depth() const { return levels_.size(); }
  Level& Top() { return levels_.back(); }

  // Opens the subfolder `name` of the top folder and makes it the top. False
  // when it cannot be entered; `reason` says why (kNone: it is gone).
  bool Push(const std::string& name, StayReason* reason) {
    Level level;
    level.name = name;
    level.fd = OpenSubfolder(Top().fd.get(), Top().id, name.c_str(), roots_, reason);
    if (!level.fd.valid() || !IdentifyFolder(level.fd.get(), &level.id)) return false;
    levels_.push_back(std::move(level));
    if (levels_.size() > kOpenFolders) levels_[levels_.size() - 1 - kOpenFolders].fd = UniqueFd();
    return true;
  }

  // Leaves the top folder. The folder above becomes the top, opened again
  // through ".." when it was closed; false (and the path ends) when that is no
  // longer the same folder.
  bool Pop() {
    UniqueFd child = std::move(levels_.back().fd);
    levels_.pop_back();
    if (levels_.empty() || Top().fd.valid()) return true;
    UniqueFd up(openat(child.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FolderId id;
    if (!up.valid() || !IdentifyFolder(up.get(), &id) || id.device != Top().id.device ||
        id.inode != Top().id.inode) {
      levels_.clear();
      return false;
    }
    Top().fd = std::move(up);
    return true;
  }

 private:
  const DriveRoots& roots_;
  std::deque<Level> levels_;
};

// Sizes of the regular files directly in the folder; its subfolders go to
// `level.subfolders`. False when told to stop.
bool SumListing(Level& level, const StopCheck& stop, bool anyName, int64_t* total) {
  bool stopped = false;
  const int fd = level.fd.get();
  ListFolder(fd, [&](const dirent64* entry) {
    if (Stopped(stop)) return !(stopped = true);
    unsigned char type = entry->d_type;
    if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) return true;  // links and the like
    if (!anyName && !names::IsWindowsName(entry->d_name)) return true;
    if (type != DT_DIR) {
      struct stat info;
      if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return true;
      if (S_ISREG(info.st_mode)) *total = AddBytes(*total, info.st_size);
      if (!S_ISDIR(info.st_mode)) return true;
    }
    level.subfolders.emplace_back(entry->d_name);
    return true;
  });
  return !stopped;
}

// Removes the files and links directly in the folder that `rules` do not
// keep; its subfolders go to `level.subfolders`. False when told to stop.
bool RemoveListing(Level& level, const EmptyRules& rules, const RemovalProgress& progress,
                   const StopCheck& stop, Removal* removal) {
  const int fd = level.fd.get();
  ListFolder(fd, [&](const dirent64* entry) {
    if (Stopped(stop)) return !(removal->stopped = true);
    const char* name = entry->d_name;
    if ((!rules.anyName && !names::IsWindowsName(name)) || (rules.keepDotNames && name[0] == '.')) {
      level.Keep(StayReason::kOther);
      return true;
    }
    unsigned char kind = KindOf(fd, entry);
    if (kind == DT_DIR) {
      level.subfolders.emplace_back(name);
      return true;
    }
    struct stat info;
    if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return true;  // gone meanwhile
    if (S_ISDIR(info.st_mode)) {  // swapped in since the listing
      level.subfolders.emplace_back(name);
      return true;
    }
    const bool regular = S_ISREG(info.st_mode);
    if (regular && rules.keepReadOnly && (info.st_mode & S_IWUSR) == 0) {
      level.Keep(StayReason::kReadOnly);
      return true;
    }
    if (regular && rules.keepFilesWithBytes && info.st_size > 0) {
      level.Keep(StayReason::kOther);
      return true;
    }
    // Flag 0 never removes a folder, so a folder swapped in here stays.
    if (unlinkat(fd, name, 0) != 0) {
      if (errno != ENOENT) level.Keep(ReasonOf(errno));
      return true;
    }
    if (regular) removal->bytesRemoved = AddBytes(removal->bytesRemoved, info.st_size);
    if (progress) progress(removal->bytesRemoved);  // links too: a folder of them still moves
    return true;
  });
  return !removal->stopped;
}

}  // namespace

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

UniqueFd OpenSubfolder(int folder, const FolderId& parent, const char* name,
                       const DriveRoots& roots, StayReason* reason) {
  StayReason scratch;
  StayReason& why = reason ? *reason : scratch;
  UniqueFd sub(openat(folder, name, kSubfolderFlags));
  if (!sub.valid()) {
    why = errno == ENOENT ? StayReason::kNone : ReasonOf(errno);
    return {};
  }
  FolderId id;
  if (!IdentifyFolder(sub.get(), &id) || roots.Contains(id)) {
    why = StayReason::kOther;
    return {};
  }
  if (IsMountPoint(id, parent)) {
    why = StayReason::kMounted;
    return {};
  }
  why = StayReason::kNone;
  return sub;
}

int64_t SumFolder(UniqueFd folder, const DriveRoots& roots, const StopCheck& stop, bool anyName) {
  FolderPath path(roots);
  int64_t total = 0;
  if (!path.Start(std::move(folder))) return 0;
  while (!path.Empty()) {
    Level& level = path.Top();
    if (!level.listed) {
      level.listed = true;
      if (!SumListing(level, stop, anyName, &total)) return total;
    }
    if (level.next < level.subfolders.size()) {
      StayReason ignored;
      path.Push(level.subfolders[level.next++], &ignored);  // one it cannot enter counts 0
      continue;
    }
    path.Pop();
  }
  return total;
}

Removal RemoveContents(UniqueFd folder, const EmptyRules& rules, const DriveRoots& roots,
                       const RemovalProgress& progress, const StopCheck& stop) {
  FolderPath path(roots);
  Removal removal;
  if (!path.Start(std::move(folder))) {
    removal.reason = StayReason::kOther;
    return removal;
  }
  while (!path.Empty()) {
    Level& level = path.Top();
    if (!level.listed) {
      level.listed = true;
      if (!RemoveListing(level, rules, progress, stop, &removal)) return removal;
    }
    if (level.next < level.subfolders.size()) {
      StayReason why;
      if (!path.Push(level.subfolders[level.next++], &why)) level.Keep(why);
      continue;
    }
    if (path.Depth() == 1) {  // the top folder itself stays
      removal.reason = level.reason;
      return removal;
    }
    const std::string name = std::move(level.name);
    const StayReason below = level.reason;
    if (!path.Pop()) {
      removal.reason = StayReason::kOther;
      return removal;
    }
    Level& parent = path.Top();
    if (below != StayReason::kNone) {
      parent.Keep(below);
    } else if (unlinkat(parent.fd.get(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      parent.Keep(ReasonOf(errno));
    }
  }
  return removal;
}

}  // namespace qm
