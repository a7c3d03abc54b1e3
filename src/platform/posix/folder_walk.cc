#include "platform/posix/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/names.h"
#include "platform/posix/kernel_seam.h"

namespace qm {

namespace {

constexpr int kReadFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool Stopped(const StopCheck& stop) { return stop && stop(); }

// Calls `visit(entry)` for every entry of the open folder other than "." and
// "..", reading the listing in large blocks straight from the kernel. `visit`
// returns false to end the listing early. False when the listing failed part
// way (errno tells why); the entries visited until then are all it gave.
template <typename Visit>
bool ListFolder(int folder, Visit visit) {
  alignas(dirent64) char buffer[32768];
  for (;;) {
    ssize_t got = Kernel().readListing(folder, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (!visit(entry)) return true;
    }
  }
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
  bool belowDotName = false;  // it, or a folder above it in the walk, has a name beginning with "."

  void Keep(StayReason why) {
    if (reason == StayReason::kNone) reason = why;
  }
};

struct FolderKey {
  size_t operator()(const FolderId& id) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(id.inode) * 31 + id.device);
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
    onPath_.insert(level.id);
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
    level.fd = OpenSubfolder(Top().fd.get(), Top().id, name.c_str(), roots_, reason, &level.id);
    if (!level.fd.valid()) return false;
    if (!onPath_.insert(level.id).second) {  // one of its own ancestors, mounted again below
      *reason = StayReason::kMounted;
      return false;
    }
    levels_.push_back(std::move(level));
    if (levels_.size() > kOpenFolders) levels_[levels_.size() - 1 - kOpenFolders].fd = UniqueFd();
    return true;
  }

  // Leaves the top folder. The folder above becomes the top, opened again
  // through ".." when it was closed; false (and the path ends) when that is no
  // longer the same folder.
  bool Pop() {
    UniqueFd child = std::move(levels_.back().fd);
    onPath_.erase(levels_.back().id);
    levels_.pop_back();
    if (levels_.empty() || Top().fd.valid()) return true;
    UniqueFd up(openat(child.get(), "..", kReadFlags));
    FolderId id;
    if (!up.valid() || !IdentifyFolder(up.get(), &id) || !(id == Top().id)) {
      levels_.clear();
      return false;
    }
    Top().fd = std::move(up);
    return true;
  }

 private:
  const DriveRoots& roots_;
  std::deque<Level> levels_;
  std::unordered_set<FolderId, FolderKey> onPath_;
};

// Files with several names that a measurement has counted already.
using CountedFiles = std::set<std::pair<dev_t, ino_t>>;

// Sizes of the regular files directly in the folder, and into `count` its
// files and links; its subfolders go to `level.subfolders`. False when told
// to stop.
bool SumListing(Level& level, const StopCheck& stop, bool anyName, CountedFiles* counted, int64_t* total,
                FolderCount* count) {
  bool stopped = false;
  const int fd = level.fd.get();
  auto tally = [&](bool kept) {
    ++count->names;
    if (kept) ++count->kept;
  };
  ListFolder(fd, [&](const dirent64* entry) {
    if (Stopped(stop)) return !(stopped = true);
    if (!anyName && !names::IsWindowsName(entry->d_name)) return true;
    const bool dotName = level.belowDotName || entry->d_name[0] == '.';
    unsigned char type = entry->d_type;
    if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN) {  // links and the like: no bytes
      tally(dotName);
      return true;
    }
    if (type != DT_DIR) {
      struct statx info;
      if (!StatEntry(fd, entry->d_name, &info) || IsMountedOver(info, level.id)) return true;
      const bool regular = S_ISREG(info.stx_mode);
      if (regular &&
          (info.stx_nlink == 1 ||
           counted->emplace(makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino).second)) {
        *total = AddBytes(*total, static_cast<int64_t>(info.stx_size));
      }
      if (!S_ISDIR(info.stx_mode)) {
        tally(dotName || (regular && (info.stx_mode & S_IWUSR) == 0));
        return true;
      }
    }
    level.subfolders.emplace_back(entry->d_name);
    return true;
  });
  return !stopped;
}

// An entry of a listing, kept until the whole listing is read.
struct PendingEntry {
  ino_t inode;
  unsigned char type;
  std::string name;
};

// Removes one entry of the listing of `level` unless `rules` keep it; a
// subfolder goes to `level.subfolders`.
void RemoveEntry(Level& level, const PendingEntry& entry, const EmptyRules& rules,
                 const RemovalProgress& progress, Removal* removal) {
  const int fd = level.fd.get();
  const char* name = entry.name.c_str();
  if ((!rules.anyName && !names::IsWindowsName(name)) || (rules.keepDotNames && name[0] == '.')) {
    level.Keep(StayReason::kOther);
    return;
  }
  if (entry.type == DT_DIR) {
    level.subfolders.push_back(entry.name);
    return;
  }
  struct statx info;
  if (!StatEntry(fd, name, &info)) {
    if (errno != ENOENT) level.Keep(ReasonOf(errno));  // ENOENT: gone meanwhile
    return;
  }
  if (S_ISDIR(info.stx_mode)) {  // swapped in since the listing, or of unknown type
    level.subfolders.push_back(entry.name);
    return;
  }
  if (IsMountedOver(info, level.id)) {
    level.Keep(StayReason::kMounted);
    return;
  }
  const bool regular = S_ISREG(info.stx_mode);
  if (regular && rules.keepReadOnly && (info.stx_mode & S_IWUSR) == 0) {
    level.Keep(StayReason::kReadOnly);
    return;
  }
  if (regular && rules.keepFilesWithBytes && info.stx_size > 0) {
    level.Keep(StayReason::kOther);
    return;
  }
  // Flag 0 never removes a folder, so a folder swapped in here stays.
  if (unlinkat(fd, name, 0) != 0) {
    if (errno != ENOENT) level.Keep(ReasonOf(errno));
    return;
  }
  // Another name keeps the bytes of a file with several.
  if (regular && info.stx_nlink == 1) {
    removal->bytesRemoved = AddBytes(removal->bytesRemoved, static_cast<int64_t>(info.stx_size));
  }
  if (progress) progress(removal->bytesRemoved);  // links too: a folder of them still moves
}

// Removes the files and links directly in the folder that `rules` do not
// keep; its subfolders go to `level.subfolders`. The whole listing is read
// first and taken in inode order: removing a large folder's entries in the
// listing's (hash) order touches its inode table at random and takes up to
// twice as long. False when told to stop.
bool RemoveListing(Level& level, const EmptyRules& rules, const RemovalProgress& progress,
                   const StopCheck& stop, Removal* removal) {
  std::vector<PendingEntry> entries;
  const bool complete = ListFolder(level.fd.get(), [&](const dirent64* entry) {
    entries.push_back({entry->d_ino, entry->d_type, entry->d_name});
    return true;
  });
  const int listingError = errno;
  std::sort(entries.begin(), entries.end(),
            [](const PendingEntry& a, const PendingEntry& b) { return a.inode < b.inode; });
  for (const PendingEntry& entry : entries) {
    if (Stopped(stop)) return !(removal->stopped = true);
    RemoveEntry(level, entry, rules, progress, removal);
  }
  if (!complete) level.Keep(ReasonOf(listingError));
  return true;
}

// True when the open folder lists no entry at all, read afresh from its start.
bool ListsEmpty(int folder) {
  if (lseek(folder, 0, SEEK_SET) != 0) return false;
  bool empty = true;
  return ListFolder(folder, [&](const dirent64*) { return empty = false; }) && empty;
}

}  // namespace

UniqueFd OpenSubfolder(int folder, const FolderId& parent, const char* name,
                       const DriveRoots& roots, StayReason* reason, FolderId* id) {
  StayReason scratch;
  StayReason& why = reason ? *reason : scratch;
  FolderId scratchId;
  FolderId& sub = id ? *id : scratchId;
  UniqueFd path(openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!path.valid()) {
    why = errno == ENOENT ? StayReason::kNone : ReasonOf(errno);
    return {};
  }
  if (!IdentifyFolder(path.get(), &sub)) {
    why = StayReason::kChanged;
    return {};
  }
  if (roots.Contains(sub)) {
    why = StayReason::kOther;
    return {};
  }
  if (IsMountPoint(sub, parent)) {
    why = StayReason::kMounted;
    return {};
  }
  UniqueFd read(openat(path.get(), ".", kReadFlags));
  if (!read.valid()) {
    why = ReasonOf(errno);
    return {};
  }
  why = StayReason::kNone;
  return read;
}

int64_t SumFolder(UniqueFd folder, const DriveRoots& roots, const StopCheck& stop, bool anyName,
                  FolderCount* count) {
  FolderPath path(roots);
  int64_t total = 0;
  CountedFiles counted;
  FolderCount scratch;
  if (!count) count = &scratch;
  if (!path.Start(std::move(folder))) return 0;
  while (!path.Empty()) {
    Level& level = path.Top();
    if (!level.listed) {
      level.listed = true;
      if (!SumListing(level, stop, anyName, &counted, &total, count)) return total;
    }
    if (level.next < level.subfolders.size()) {
      const std::string& name = level.subfolders[level.next++];
      const bool belowDotName = level.belowDotName || name[0] == '.';
      StayReason ignored;
      if (path.Push(name, &ignored)) path.Top().belowDotName = belowDotName;  // one it cannot enter counts 0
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
    if (path.Depth() == 1) {  // the top folder itself stays, and must now be empty
      if (level.reason == StayReason::kNone && !ListsEmpty(level.fd.get())) {
        level.Keep(StayReason::kOther);
      }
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
