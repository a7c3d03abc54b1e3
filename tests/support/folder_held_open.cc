#include "support/folder_held_open.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::testing {

FolderHeldOpen::FolderHeldOpen(const std::string& folder) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    const char byte = fd >= 0 ? 1 : 0;
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  held_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
  ::close(ready[0]);
}

FolderHeldOpen::~FolderHeldOpen() { Release(); }

void FolderHeldOpen::Release() {
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  child_ = -1;
  held_ = false;
}

}  // namespace qm::testing
