#include "platform/posix/host_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/folder_reader.h"
#include "platform/names.h"

namespace qm::host {

namespace {

constexpr size_t kMaxSmallFile = 1 << 20;

std::string Joined(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

// Where the entry `name` of the prefix's dosdevices folder (open as `devices`)
// leads. Wine's own relative links ("../drive_c") are looked up by name in the
// prefix, and absolute ones resolved alone, sparing a resolution of the whole
// path for every drive, which discovering hundreds of prefixes would feel.
std::string DriveFolder(const std::string& prefix, int devices, bool devicesIsLink, const std::string& name) {
  char buffer[4096];
  const ssize_t length = readlinkat(devices, name.c_str(), buffer, sizeof buffer);
  const std::string target(buffer, length > 0 && length < static_cast<ssize_t>(sizeof buffer) ? length : 0);
  if (target.starts_with('/')) return ResolvedFolder(target);
  const std::string sibling = target.starts_with("../") ? target.substr(3) : std::string();
  struct stat info;
  if (!devicesIsLink && names::IsWindowsName(sibling) && sibling != "." && sibling != ".." &&
      lstat(Joined(prefix, sibling).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return Joined(prefix, sibling);
  }
  return ResolvedFolder(Joined(prefix, "dosdevices/" + name));
}

}  // namespace

char DriveLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

DriveMap DosDevices(const std::string& prefix) {
  DriveMap drives;
  const std::string devices = Joined(prefix, "dosdevices");
  struct stat info;
  const bool devicesIsLink = lstat(devices.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
  FolderReader reader(UniqueFd(open(devices.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  while (const dirent* entry = reader.Next()) {
    const std::string name = entry->d_name;
    const char letter = name.size() == 2 && name[1] == ':' ? DriveLetter(name[0]) : 0;
    if (!letter) continue;
    std::string folder = DriveFolder(prefix, reader.fd(), devicesIsLink, name);
    if (!folder.empty()) drives[letter] = std::move(folder);
  }
  return drives;
}

std::string ResolvedFolder(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  struct stat info;
  if (!resolved || stat(resolved.get(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return resolved.get();
}

std::vector<std::string> EntryNames(const std::string& folder, mode_t type) {
  std::vector<std::string> names;
  FolderReader reader(UniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  while (const dirent* entry = reader.Next()) {
    struct stat info;
    if (fstatat(reader.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        (info.st_mode & S_IFMT) == type) {
      names.emplace_back(entry->d_name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FolderNamed(const std::string& folder, const std::string& name) {
  std::string found;
  for (const std::string& entry : EntryNames(folder, S_IFDIR)) {
    if (entry == name) return entry;
    if (found.empty() && names::EqualIgnoringCase(entry, name)) found = entry;
  }
  return found;
}

bool ReadSmallFile(const std::string& path, std::string* text) {
  UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string content;
  char buffer[16384];
  for (;;) {
    ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || content.size() + static_cast<size_t>(got) > kMaxSmallFile) return false;
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  *text = std::move(content);
  return true;
}

std::string LoginName() {
  struct passwd record;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &record, buffer, sizeof buffer, &found) != 0 || !found) return {};
  return found->pw_name;
}

}  // namespace qm::host
