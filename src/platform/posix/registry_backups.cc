// The folder of registry backups on Linux, in the user's data folder, and
// the backup files, which hold the user's registry data: mode 0600 in a
// folder of mode 0700.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/registry.h"

namespace qm {
namespace {

// Makes each missing folder of the absolute path `path`.
bool MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string RegistryBackupFolder() {
  std::string data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    data = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    data = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  const std::string folder = data + "/quillmoder/registry-backups";
  return MakeFolders(folder) ? folder : std::string();
}

std::string NewRegistryBackupPath(const std::string& label) {
  const std::string folder = RegistryBackupFolder();
  if (folder.empty()) return {};
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  char stamp[32];
  if (!::localtime_r(&now, &local) || !std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local)) {
    return {};
  }
  const std::string base = folder + "/" + RegistryLabelOf(label) + "-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    const std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".reg";
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return path;
  }
  return {};
}

std::vector<std::string> RegistryBackups() {
  const std::string folder = RegistryBackupFolder();
  std::vector<std::pair<struct timespec, std::string>> found;
  DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (!dir) return {};
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".reg") != 0) continue;
    struct stat st {};
    const std::string path = folder + "/" + name;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.emplace_back(st.st_mtim, path);
  }
  ::closedir(dir);
  // Newest first; a name that sorts later breaks a tie of times.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec > b.first.tv_sec;
    if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec > b.first.tv_nsec;
    return a.second > b.second;
  });
  std::vector<std::string> paths;
  for (auto& [time, path] : found) paths.push_back(std::move(path));
  return paths;
}

RegStatus WriteRegFile(const std::string& path, const RegBackup& backup) {
  const std::string bytes = FormatRegFile(backup);
  if (bytes.empty()) return RegStatus::kBackupFailed;
  // mkstemp makes the file with mode 0600, so it is never readable by others,
  // not even while it is written.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return RegStatus::kBackupFailed;
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return RegStatus::kBackupFailed;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0 &&
            ::fsync(fd) == 0;
  ok = std::fclose(out) == 0 && ok;
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return RegStatus::kBackupFailed;
  }
  return RegStatus::kOk;
}

}  // namespace qm
