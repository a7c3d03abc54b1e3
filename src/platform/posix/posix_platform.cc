#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/folder_reader.h"
#include "platform/posix/folder_walk.h"
#include "platform/posix/host_files.h"
#include "platform/names.h"
#include "platform/search_order.h"

namespace qm {

namespace {

int AttributesOf(const std::string& name, mode_t mode) {
  int attributes = 0;
  if (S_ISDIR(mode)) {
    attributes |= kAttrDirectory;
  } else if (S_ISREG(mode)) {
    attributes |= kAttrArchive;
    // Windows' read-only bit, kept even for root, whom the kernel lets write.
    if ((mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
  return attributes;
}

bool IsReadOnlyFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

int64_t SizeOf(const struct stat& info) { return S_ISREG(info.st_mode) ? info.st_size : 0; }

EntryId IdOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// True when a file system is mounted over the entry `name` of the open folder.
bool IsMountedOver(int folder, const std::string& name) {
  struct statx info;
  FolderId id;
  return StatEntry(folder, name.c_str(), &info) && IdentifyFolder(folder, &id) && IsMountedOver(info, id);
}

// The text of the folder part of a parsed path, with how its parts are looked up.
std::string FolderKey(const WindowsPath& path, size_t listedParts) {
  std::string key(1, path.drive);
  for (size_t i = 0; i + 1 < path.parts.size(); ++i) key += "\\" + path.parts[i];
  return key + "|" + std::to_string(std::min(listedParts, path.parts.size()));
}

}  // namespace

bool PosixPlatform::StatPath(const WindowsPath& parsed, struct stat* info) {
  if (parsed.parts.empty()) {
    int root = resolver_.Root(parsed.drive);
    return root >= 0 && fstat(root, info) == 0;
  }
  FoundEntry entry;
  if (!resolver_.FindEntry(parsed, &entry)) return false;
  *info = entry.info;
  return true;
}

bool PosixPlatform::Exists(const std::string& path) {
  if (HasWildcard(path)) {
    FindEntry first;
    return FindFirst(path, FindFilter::kAny).Next(&first);
  }
  WindowsPath parsed;
  struct stat info;
  return ParseWindowsPath(path, &parsed) && StatPath(parsed, &info);
}

int PosixPlatform::Attributes(const std::string& path) {
  WindowsPath parsed;
  struct stat info;
  if (!ParseWindowsPath(path, &parsed) || !StatPath(parsed, &info)) return -1;
  return AttributesOf(parsed.parts.empty() ? std::string() : parsed.parts.back(), info.st_mode);
}

int64_t PosixPlatform::FileSize(const std::string& path) {
  WindowsPath parsed;
  struct stat info;
  if (!ParseWindowsPath(path, &parsed) || !StatPath(parsed, &info)) return -1;
  return SizeOf(info);
}

FileSearch PosixPlatform::FindFirst(const std::string& pattern, FindFilter filter) {
  std::string folderPath, mask;
  WindowsPath folder;
  if (!SplitPattern(pattern, &folderPath, &mask) || !ParseWindowsPath(folderPath, &folder)) return {};
  StayReason why = StayReason::kNone;
  FolderReader reader(resolver_.OpenFolder(folder, folder.parts.size(), O_RDONLY, SIZE_MAX, &why));
  // No permission to list it, or to pass a folder on its way (EACCES).
  if (!reader.valid() && why == StayReason::kNoPermission) return FileSearch::Refused();
  FolderId here;
  if (!reader.valid() || !IdentifyFolder(reader.fd(), &here)) return {};
  // A rule taking a folder's subfolders and then its files searches it twice
  // in a row: while the listings are held, the second search reuses the
  // first one's listing (each entry is still looked at afresh).
  Listing listing = resolver_.Listings().LastSearched(here);
  if (!listing) {
    auto read = std::make_shared<std::vector<ListedEntry>>();
    while (const dirent* entry = reader.Next()) read->push_back({entry->d_name, entry->d_type});
    resolver_.Listings().RememberSearched(here, read);
    listing = std::move(read);
  }

  std::vector<FindEntry> found;
  for (const ListedEntry& entry : *listing) {
    // The listing's own entry type passes over what the filter drops without
    // asking the file system; what is no folder (for its size, read-only bit
    // and identity) and entries of unknown type are looked at once.
    const bool isFolder = entry.type == DT_DIR;
    if (entry.type != DT_UNKNOWN && filter != FindFilter::kAny &&
        (filter == FindFilter::kFolders) != isFolder) {
      continue;
    }
    if (!names::IsWindowsName(entry.name) || !names::MatchesWildcard(mask, entry.name)) continue;
    FindEntry match;
    struct statx info{};
    if (isFolder) {
      info.stx_mode = S_IFDIR;
    } else if (!StatEntry(reader.fd(), entry.name.c_str(), &info)) {
      continue;
    } else {
      match.id = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
      match.links = info.stx_nlink;
      // A file mounted over is another file system's: never measured.
      if (S_ISREG(info.stx_mode) && !IsMountedOver(info, here)) {
        match.size = static_cast<int64_t>(info.stx_size);
      }
    }
    match.name = entry.name;
    match.attributes = AttributesOf(match.name, info.stx_mode);
    found.push_back(std::move(match));
  }
  return OrderedSearch(std::move(found), mask, filter);
}

void PosixPlatform::HoldListings(bool hold) {
  resolver_.HoldListings(hold);
  std::lock_guard lock(deleteMutex_);
  held_ = hold;
  lastFolderKey_.clear();
  lastFolder_ = UniqueFd();
}

int PosixPlatform::DeleteFolderOf(const WindowsPath& parsed, size_t listedParts, UniqueFd* own,
                                  StayReason* reason) {
  if (!held_) {
    *own = resolver_.OpenEntryFolder(parsed, listedParts, reason);
    return own->valid() ? own->get() : -1;
  }
  std::string key = FolderKey(parsed, listedParts);
  if (!lastFolder_.valid() || key != lastFolderKey_) {
    lastFolder_ = resolver_.OpenEntryFolder(parsed, listedParts, reason);
    lastFolderKey_ = std::move(key);
  }
  return lastFolder_.valid() ? lastFolder_.get() : -1;
}

bool PosixPlatform::DeleteFile(const FoundItem& item, StayReason* reason, int64_t* bytes) {
  StayReason scratch;
  StayReason& why = reason ? *reason : scratch;
  why = StayReason::kNone;
  WindowsPath parsed;
  if (!ParseWindowsPath(item.path, &parsed)) return false;
  if (parsed.parts.empty()) {
    why = StayReason::kOther;  // a drive root is a folder
    return false;
  }
  std::lock_guard lock(deleteMutex_);
  UniqueFd own;
  const int folder = DeleteFolderOf(parsed, item.listedParts, &own, &why);
  std::string name;
  struct stat info;
  if (folder < 0 || !resolver_.FindEntryIn(folder, parsed, item.listedParts, &name, &info, &why)) {
    return false;
  }
  const bool expected = item.kind != EntryKind::kAny;
  if (S_ISDIR(info.st_mode)) {
    why = expected ? StayReason::kChanged : StayReason::kOther;
    return false;
  }
  if (expected && !(item.id == IdOf(info))) {
    // Another file now: mounted over the one the scan saw, or in its place.
    why = IsMountedOver(folder, name) ? StayReason::kMounted : StayReason::kChanged;
    return false;
  }
  if (IsReadOnlyFile(info)) {
    why = StayReason::kReadOnly;
    return false;
  }
  // Flag 0 never removes a folder, even one swapped in since the look-up.
  if (unlinkat(folder, name.c_str(), 0) != 0) {
    const int error = errno;
    why = error == ENOENT ? StayReason::kNone : ReasonOf(error);
    // A file mounted over is busy because of the mount, not a program.
    if (error == EBUSY && IsMountedOver(folder, name)) why = StayReason::kMounted;
    return false;
  }
  // Another name keeps the bytes of a file with several.
  if (bytes) *bytes = info.st_nlink == 1 ? SizeOf(info) : 0;
  return true;
}

UniqueFd PosixPlatform::OpenFolderToWalk(const FoundItem& item, StayReason* reason,
                                         FoundEntry* entry) {
  WindowsPath parsed;
  *reason = StayReason::kOther;  // no path, a drive root, a file or a link
  if (!ParseWindowsPath(item.path, &parsed) || parsed.parts.empty()) return {};
  // Whatever stands there now is looked at: a link named "C:\a\" stays a link.
  parsed.endsWithSeparator = false;
  if (!resolver_.FindEntry(parsed, entry, item.listedParts, reason)) return {};
  const bool expected = item.kind != EntryKind::kAny;
  FolderId parent;
  if (!S_ISDIR(entry->info.st_mode)) {
    *reason = expected ? StayReason::kChanged : StayReason::kOther;
    return {};
  }
  *reason = StayReason::kOther;
  if (!IdentifyFolder(entry->folder.get(), &parent)) return {};
  // Refused, too, when it is mounted or another drive's root reached through this one.
  FolderId id;
  UniqueFd folder = OpenSubfolder(entry->folder.get(), parent, entry->name.c_str(),
                                  resolver_.Roots(), reason, &id);
  if (folder.valid() && expected && !(item.id == EntryId{id.device, id.inode})) {
    *reason = StayReason::kChanged;
    return {};
  }
  return folder;
}

Removal PosixPlatform::EmptyFolder(const FoundItem& item, const EmptyRules& rules,
                                   const RemovalProgress& progress, const StopCheck& stop) {
  Removal refused;
  FoundEntry entry;
  UniqueFd folder = OpenFolderToWalk(item, &refused.reason, &entry);
  if (!folder.valid()) return refused;
  return RemoveContents(std::move(folder), rules, resolver_.Roots(), progress, stop);
}

bool PosixPlatform::ReadFile(const std::string& path, std::string* bytes) {
  WindowsPath parsed;
  FoundEntry entry;
  if (!ParseWindowsPath(path, &parsed) || !resolver_.FindEntry(parsed, &entry)) return false;
  if (!S_ISREG(entry.info.st_mode) || IsReadOnlyFile(entry.info)) return false;
  UniqueFd file(openat(entry.folder.get(), entry.name.c_str(),
                       O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string content;
  content.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  *bytes = std::move(content);
  return true;
}

int64_t PosixPlatform::FolderSize(const std::string& path, const StopCheck& stop, EntryId* id,
                                  FolderCount* count) {
  if (id) *id = {};
  if (count) *count = {};
  WindowsPath parsed;
  if (!ParseWindowsPath(path, &parsed)) return 0;
  // A mounted folder on the way or at the end is refused here.
  UniqueFd folder = resolver_.OpenFolder(parsed, parsed.parts.size(), O_RDONLY);
  FolderId here;
  if (!folder.valid() || !IdentifyFolder(folder.get(), &here)) return 0;
  // Another drive's root reached through this one is that drive's, not this folder's.
  if (!parsed.parts.empty() && resolver_.Roots().Contains(here)) return 0;
  if (id) *id = {here.device, here.inode};
  return SumFolder(std::move(folder), resolver_.Roots(), stop, false, count);
}

void PosixPlatform::AddRecycleBinFolders(char drive, const StopCheck& stop,
                                         std::vector<std::string>* folders) {
  WindowsPath rootPath;
  rootPath.drive = drive;
  UniqueFd rootFd = resolver_.OpenFolder(rootPath, 0, O_RDONLY);
  FolderId rootId;
  if (!rootFd.valid() || !IdentifyFolder(rootFd.get(), &rootId)) return;
  FolderReader root(std::move(rootFd));
  std::vector<std::string> found;
  while (const dirent* bin = root.Next()) {
    if (stop && stop()) return;
    if (!names::EqualIgnoringCase(bin->d_name, "$RECYCLE.BIN")) continue;
    FolderId binId;
    UniqueFd binFd = OpenSubfolder(root.fd(), rootId, bin->d_name, resolver_.Roots());
    if (!binFd.valid() || !IdentifyFolder(binFd.get(), &binId)) continue;
    FolderReader users(std::move(binFd));
    while (const dirent* user = users.Next()) {
      const char* name = user->d_name;
      if (name[0] == '.' || !names::IsWindowsName(name)) continue;
      if (!OpenSubfolder(users.fd(), binId, name, resolver_.Roots()).valid()) continue;
      found.push_back(std::string(1, drive) + ":\\" + bin->d_name + "\\" + name);
    }
  }
  std::sort(found.begin(), found.end(), names::LessIgnoringCase);
  folders->insert(folders->end(), found.begin(), found.end());
}

std::vector<std::string> PosixPlatform::RecycleBinFolders(const StopCheck& stop) {
  std::vector<std::string> folders;
  for (char drive : resolver_.Drives()) AddRecycleBinFolders(drive, stop, &folders);
  return folders;
}

std::string PosixPlatform::HostPath(const std::string& path) {
  WindowsPath parsed;
  if (!ParseWindowsPath(path, &parsed) || resolver_.Root(parsed.drive) < 0) return {};
  std::string host = drives_.at(parsed.drive);
  // The parts found are written as stored, the rest as the path gives them.
  const std::vector<std::string> stored = resolver_.StoredNames(parsed);
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    if (!host.ends_with('/')) host += '/';
    host += i < stored.size() ? stored[i] : parsed.parts[i];
  }
  if (parsed.endsWithSeparator && !host.ends_with('/')) host += '/';
  return host;
}

std::string PosixPlatform::UserName() {
  // The name becomes one folder of "C:\Users\<name>\...": one holding "|"
  // would split a rule's path into other paths, one holding "..\" would
  // climb out of the profile, so such a name is not used.
  if (!userName_.empty()) return userName_;
  const char* wineUser = std::getenv("WINEUSERNAME");
  if (wineUser && names::IsProfileName(wineUser)) return wineUser;
  const std::string login = host::LoginName();
  return names::IsProfileName(login) ? login : std::string();
}

std::string PosixPlatform::WindowsDirectory() { return "C:\\windows"; }

std::string PosixPlatform::SystemDirectory() { return "C:\\windows\\system32"; }

}  // namespace qm
