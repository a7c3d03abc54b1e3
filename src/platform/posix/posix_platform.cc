#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/posix/folder_reader.h"
#include "platform/posix/folder_walk.h"
#include "platform/posix/host_files.h"
#include "platform/names.h"
#include "platform/search_order.h"

namespace qm {

namespace {

int AttributesOf(const std::string& name, const struct stat& info) {
  int attributes = 0;
  if (S_ISDIR(info.st_mode)) {
    attributes |= kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attributes |= kAttrArchive;
    // Windows' read-only bit, kept even for root, whom the kernel lets write.
    if ((info.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
  return attributes;
}

bool IsReadOnlyFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

int64_t SizeOf(const struct stat& info) { return S_ISREG(info.st_mode) ? info.st_size : 0; }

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
  return AttributesOf(parsed.parts.empty() ? std::string() : parsed.parts.back(), info);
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
  FolderReader reader(resolver_.OpenFolder(folder, folder.parts.size(), O_RDONLY));
  if (!reader.valid()) return {};

  std::vector<FindEntry> found;
  while (const dirent* entry = reader.Next()) {
    // The listing's own entry type passes over what the filter drops without
    // asking the file system; only files (for size and read-only bit) and
    // entries of unknown type are looked at.
    const unsigned char type = entry->d_type;
    const bool folder = type == DT_DIR;
    if (type != DT_UNKNOWN && filter != FindFilter::kAny && (filter == FindFilter::kFolders) != folder) {
      continue;
    }
    std::string name = entry->d_name;
    if (!names::IsWindowsName(name) || !names::MatchesWildcard(mask, name)) continue;
    struct stat info{};
    if (type == DT_DIR) {
      info.st_mode = S_IFDIR;
    } else if (type != DT_REG && type != DT_UNKNOWN) {
      info.st_mode = S_IFLNK;  // links and other special entries: no attribute but hidden
    } else if (fstatat(reader.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    int attributes = AttributesOf(name, info);
    found.push_back({std::move(name), attributes, SizeOf(info)});
  }
  return OrderedSearch(std::move(found), mask, filter);
}

bool PosixPlatform::CreateFolder(const std::string& path) {
  WindowsPath parsed;
  if (!ParseWindowsPath(path, &parsed) || parsed.parts.empty()) return false;
  UniqueFd parent = resolver_.OpenFolder(parsed, parsed.parts.size() - 1, O_PATH);
  std::string existing;
  if (!parent.valid() || LookUpName(parent.get(), parsed.parts.back(), &existing, nullptr)) return false;
  return mkdirat(parent.get(), parsed.parts.back().c_str(), 0777) == 0;
}

bool PosixPlatform::DeleteFile(const std::string& path, StayReason* reason, int64_t* bytes) {
  StayReason scratch;
  StayReason& why = reason ? *reason : scratch;
  why = StayReason::kNone;
  WindowsPath parsed;
  FoundEntry entry;
  if (!ParseWindowsPath(path, &parsed)) return false;
  if (parsed.parts.empty()) {
    why = StayReason::kOther;  // a drive root is a folder
    return false;
  }
  if (!resolver_.FindEntry(parsed, &entry)) return false;
  if (S_ISDIR(entry.info.st_mode) || IsReadOnlyFile(entry.info)) {
    why = S_ISDIR(entry.info.st_mode) ? StayReason::kOther : StayReason::kReadOnly;
    return false;
  }
  // Flag 0 never removes a folder, even one swapped in since the look-up.
  if (unlinkat(entry.folder.get(), entry.name.c_str(), 0) != 0) {
    if (errno != ENOENT) why = ReasonOf(errno);
    return false;
  }
  if (bytes) *bytes = SizeOf(entry.info);
  return true;
}

UniqueFd PosixPlatform::OpenFolderToWalk(const std::string& path, StayReason* reason,
                                         FoundEntry* entry) {
  WindowsPath parsed;
  *reason = StayReason::kOther;  // no path, a drive root, a file or a link
  if (!ParseWindowsPath(path, &parsed) || parsed.parts.empty()) return {};
  // Whatever stands there now is looked at: a link named "C:\a\" stays a link.
  parsed.endsWithSeparator = false;
  if (!resolver_.FindEntry(parsed, entry)) {
    *reason = StayReason::kNone;
    return {};
  }
  FolderId parent;
  if (!S_ISDIR(entry->info.st_mode) || !IdentifyFolder(entry->folder.get(), &parent)) return {};
  // Refused, too, when it is mounted or another drive's root reached through this one.
  return OpenSubfolder(entry->folder.get(), parent, entry->name.c_str(), resolver_.Roots(), reason);
}

bool PosixPlatform::RemoveFolderTree(const std::string& path, const StopCheck& stop) {
  StayReason reason;
  FoundEntry entry;
  UniqueFd folder = OpenFolderToWalk(path, &reason, &entry);
  if (!folder.valid() ||
      !RemoveContents(std::move(folder), EmptyRules{}, resolver_.Roots(), {}, stop).AllGone()) {
    return false;
  }
  return unlinkat(entry.folder.get(), entry.name.c_str(), AT_REMOVEDIR) == 0;
}

Removal PosixPlatform::EmptyFolder(const std::string& path, const EmptyRules& rules,
                                   const RemovalProgress& progress, const StopCheck& stop) {
  Removal refused;
  FoundEntry entry;
  UniqueFd folder = OpenFolderToWalk(path, &refused.reason, &entry);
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

int64_t PosixPlatform::FolderSize(const std::string& path, const StopCheck& stop) {
  WindowsPath parsed;
  if (!ParseWindowsPath(path, &parsed)) return 0;
  // A mounted folder on the way or at the end is refused here.
  UniqueFd folder = resolver_.OpenFolder(parsed, parsed.parts.size(), O_RDONLY);
  struct stat info;
  if (!folder.valid() || fstat(folder.get(), &info) != 0) return 0;
  // Another drive's root reached through this one is that drive's, not this folder's.
  if (!parsed.parts.empty() && resolver_.Roots().Contains(info)) return 0;
  return SumFolder(std::move(folder), resolver_.Roots(), stop);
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
  // Parts are looked up while each one found is a real folder; the rest is
  // written as the path gives it.
  UniqueFd folder(openat(resolver_.Root(parsed.drive), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& part : parsed.parts) {
    std::string stored = part;
    struct stat info;
    const bool found = folder.valid() && LookUpName(folder.get(), part, &stored, &info);
    folder = found && S_ISDIR(info.st_mode)
                 ? UniqueFd(openat(folder.get(), stored.c_str(),
                                   O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
                 : UniqueFd();
    if (!host.ends_with('/')) host += '/';
    host += stored;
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
