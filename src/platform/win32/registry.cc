// This Windows system's own registry, through the registry API.
#include "platform/registry.h"

namespace qm {

std::unique_ptr<Registry> OpenWineRegistry(const std::string&) { return nullptr; }

std::unique_ptr<Registry> OpenSystemRegistry(RegStatus* why) {
  if (why) *why = RegStatus::kNoRegistry;
  return nullptr;
}

std::unique_ptr<Registry> OpenRegistry(const Place&, RegStatus* why) { return OpenSystemRegistry(why); }

}  // namespace qm
