// The registry of a Wine prefix on Linux: its text hives, read and written
// by the program itself.
#include "platform/places.h"
#include "platform/registry.h"

namespace qm {

std::unique_ptr<Registry> OpenWineRegistry(const std::string&) { return nullptr; }

std::unique_ptr<Registry> OpenSystemRegistry(RegStatus* why) {
  if (why) *why = RegStatus::kNoRegistry;
  return nullptr;
}

std::unique_ptr<Registry> OpenRegistry(const Place& place, RegStatus* why) {
  if (place.kind == PlaceKind::kWindows) {
    if (why) *why = RegStatus::kNoRegistry;
    return nullptr;
  }
  return OpenWineRegistry(place.hostPath);
}

}  // namespace qm
