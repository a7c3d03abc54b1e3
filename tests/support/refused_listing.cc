#include "support/refused_listing.h"

#include <cerrno>

#ifdef _WIN32
#include "platform/names.h"
#include "platform/win32/handles.h"
#else
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/kernel_seam.h"
#endif

namespace qm::testing {

namespace {

#ifdef _WIN32
std::string refusedName;

bool Refuses(const std::string& name, win32::Access access) {
  return access == win32::Access::kList && names::EqualIgnoringCase(name, refusedName);
}
#else
struct stat refused {};
KernelSeam saved{};

int OpenUnlessRefused(int folder, const char* name, int flags) {
  struct stat info;
  if (fstatat(folder, name, &info, 0) == 0 && info.st_dev == refused.st_dev &&
      info.st_ino == refused.st_ino) {
    errno = EACCES;
    return -1;
  }
  return saved.openFolder(folder, name, flags);
}
#endif

}  // namespace

RefusedListing::RefusedListing(const TempPrefix& prefix, const std::string& windowsPath) {
#ifdef _WIN32
  (void)prefix;
  const size_t slash = windowsPath.find_last_of('\\', windowsPath.size() - 2);
  refusedName = windowsPath.substr(slash + 1);
  if (refusedName.ends_with('\\')) refusedName.pop_back();
  win32::System().refuses = &Refuses;
#else
  stat(prefix.Host(windowsPath).c_str(), &refused);
  saved = Kernel();
  Kernel().openFolder = &OpenUnlessRefused;
#endif
}

RefusedListing::~RefusedListing() {
#ifdef _WIN32
  win32::System().refuses = nullptr;
#else
  Kernel() = saved;
#endif
}

}  // namespace qm::testing
