// This Windows system's own registry, through the registry API.
#include "platform/registry.h"

namespace qm {

std::unique_ptr<Registry> OpenWineRegistry(const std::string&) { return nullptr; }

std::unique_ptr<Registry> OpenSystemRegistry(RegStatus* why) {
  if (why) *why = RegStatus::kNoRegistry;
  return nullptr;
}

std::unique_ptr<Registry> OpenRegistry(const Place&, RegStatus* why) { return OpenSystemRegistry(why); }

// Without a registry back end there is nothing to back up: no folder, so no
// change is ever made.
std::string RegistryBackupFolder() { return {}; }
std::string NewRegistryBackupPath(const std::string&) { return {}; }
std::vector<std::string> RegistryBackups() { return {}; }

}  // namespace qm
