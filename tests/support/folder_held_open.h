// Another process holding a folder open, as a running wineserver holds its
// prefix folder for its whole life: for tests of what must not change while
// Wine runs.
#pragma once

#include <sys/types.h>

#include <string>

namespace qm::testing {

class FolderHeldOpen {
 public:
  // Starts a child process that opens `folder` and waits until released.
  explicit FolderHeldOpen(const std::string& folder);
  ~FolderHeldOpen();
  FolderHeldOpen(const FolderHeldOpen&) = delete;
  FolderHeldOpen& operator=(const FolderHeldOpen&) = delete;

  // Whether the child runs and has the folder open.
  bool Held() const { return held_; }
  // Ends the child and waits for it; the folder is no longer held.
  void Release();

 private:
  pid_t child_ = -1;
  bool held_ = false;
};

}  // namespace qm::testing
