// The running-Wine check of wine_server.h, on Linux.
#include "platform/wine_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace qm {
namespace {

// Whether some open file description holds a write-conflicting lock on byte 0
// of `lockPath`. An open-file-description query sees the locks of every
// process, this one's included.
bool LockHeld(const std::string& lockPath) {
  UniqueFd fd(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  if (::fcntl(fd.get(), F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

bool AllDigits(const char* name) {
  if (*name == '\0') return false;
  for (; *name; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

// Whether a process other than this one holds a descriptor on the folder with
// device `dev` and inode `ino`. Descriptors are compared by what they lead
// to, so a process in another mount namespace is found as well.
bool FolderHeldOpen(dev_t dev, ino_t ino) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  const std::string self = std::to_string(::getpid());
  bool held = false;
  while (!held) {
    const dirent* process = ::readdir(proc);
    if (process == nullptr) break;
    if (!AllDigits(process->d_name) || self == process->d_name) continue;
    const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
    DIR* fds = ::opendir(fdFolder.c_str());
    if (fds == nullptr) continue;  // gone, or another user's
    while (const dirent* entry = ::readdir(fds)) {
      if (!AllDigits(entry->d_name)) continue;
      struct stat target {};
      if (::stat((fdFolder + "/" + entry->d_name).c_str(), &target) == 0 &&
          S_ISDIR(target.st_mode) && target.st_dev == dev && target.st_ino == ino) {
        held = true;
        break;
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return held;
}

// The folders below the temporary root where the prefix's server may keep its
// lock: Wine's own ".wine-<uid>", and the randomly named one that Debian's
// Wine makes and records in the prefix's file "wineserver".
std::vector<std::string> ServerFolders(const std::string& prefix, uid_t owner) {
  std::vector<std::string> folders = {".wine-" + std::to_string(owner)};
  UniqueFd fd(::open((prefix + "/wineserver").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.valid()) {
    char name[64];
    const ssize_t length = ::read(fd.get(), name, sizeof name);
    const std::string text = length > 0 ? std::string(name, length) : std::string();
    // One plain name: never a path that leads elsewhere.
    if (!text.empty() && text.find_first_of("/\n") == std::string::npos && text != "." &&
        text != "..") {
      folders.push_back(text);
    }
  }
  return folders;
}

}  // namespace

bool WineServerRunning(const std::string& prefix, const std::string& tmpRoot) {
  struct stat folder {};
  if (prefix.empty() || ::stat(prefix.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    return false;
  }
  char serverName[80];
  std::snprintf(serverName, sizeof serverName, "/server-%llx-%llx/lock",
                static_cast<unsigned long long>(folder.st_dev),
                static_cast<unsigned long long>(folder.st_ino));
  for (const std::string& serverFolder : ServerFolders(prefix, folder.st_uid)) {
    if (LockHeld(tmpRoot + "/" + serverFolder + serverName)) return true;
  }
  return FolderHeldOpen(folder.st_dev, folder.st_ino);
}

}  // namespace qm
