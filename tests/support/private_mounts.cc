#include "support/private_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace qm::testing {

namespace {

bool WriteProcFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// As an unprivileged user: a user namespace in which this user is root.
bool EnterUserNamespace(std::string* why) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    *why = std::string("unshare: ") + std::strerror(errno);
    return false;
  }
  WriteProcFile("/proc/self/setgroups", "deny");
  if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    *why = "cannot map the user into the namespace";
    return false;
  }
  return true;
}

bool Enter(std::string* why) {
  if (geteuid() == 0 ? unshare(CLONE_NEWNS) != 0 : !EnterUserNamespace(why)) {
    if (why->empty()) *why = std::string("unshare: ") + std::strerror(errno);
    return false;
  }
  // Nothing mounted here propagates back to the machine.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *why = std::string("making mounts private: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool EnterPrivateMounts(std::string* why) {
  static std::string failure;
  static const bool entered = Enter(&failure);
  *why = failure;
  return entered;
}

ScopedBindMount::ScopedBindMount(const std::string& source, const std::string& target)
    : target_(target) {
  mounted_ = mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

ScopedBindMount::~ScopedBindMount() {
  if (mounted_) umount2(target_.c_str(), MNT_DETACH);
}

}  // namespace qm::testing
