// Bind mounts for tests. They are made in a private mount namespace of the
// test process (entered directly as root, else through a user namespace), so
// nobody else ever sees them and they vanish with the process.
#pragma once

#include <string>

namespace qm::testing {

// Enters the private namespace (once per process). False, with the reason in
// `why`, when neither root nor a user namespace allows it: the caller skips.
bool EnterPrivateMounts(std::string* why);

// Bind-mounts the host folder `source` at the host folder `target` while it
// lives; unmounted when it goes.
class ScopedBindMount {
 public:
  ScopedBindMount(const std::string& source, const std::string& target);
  ~ScopedBindMount();
  ScopedBindMount(const ScopedBindMount&) = delete;
  ScopedBindMount& operator=(const ScopedBindMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string target_;
  bool mounted_ = false;
};

}  // namespace qm::testing
