// Environment variables set for one test and put back as they were when it
// ends, for the tests of what the program reads from the environment.
#pragma once

#include <QByteArray>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qm::testing {

class EnvironmentOverride {
 public:
  explicit EnvironmentOverride(std::initializer_list<const char*> names) {
    for (const char* name : names) saved_.emplace_back(name, qgetenv(name));
  }
  ~EnvironmentOverride() {
    for (const auto& [name, value] : saved_) Set(name, value);
  }
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  // An empty value unsets the variable.
  static void Set(const char* name, const QByteArray& value) {
    if (value.isEmpty()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }

 private:
  std::vector<std::pair<const char*, QByteArray>> saved_;
};

}  // namespace qm::testing
