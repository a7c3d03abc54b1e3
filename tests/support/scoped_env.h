// Sets an environment variable (or unsets it) for one scope, for tests of
// what the program reads from its environment.
#pragma once

#include <cstdlib>
#include <string>

namespace qm::testing {

// Sets an environment variable (or unsets it, for null) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    hadOld_ = old != nullptr;
    Set(name, value);
  }
  ~ScopedEnv() { Set(name_.c_str(), hadOld_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void Set(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
#endif
  }

  std::string name_, old_;
  bool hadOld_ = false;
};

}  // namespace qm::testing
