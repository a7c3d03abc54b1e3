#include <cstdlib>
#include <memory>

#include "platform/posix/host_files.h"
#include "platform/posix/posix_platform.h"

namespace qm {

DriveMap Platform::ReadDriveMap(const std::string& prefix) {
  const std::string root = host::ResolvedFolder(prefix);
  return root.empty() ? DriveMap{} : host::DosDevices(root);
}

std::unique_ptr<Platform> Platform::FromDriveMap(const DriveMap& drives) {
  DriveMap upper;
  for (const auto& [letter, root] : drives) {
    if (char drive = host::DriveLetter(letter)) upper[drive] = root;
  }
  return std::make_unique<PosixPlatform>(upper);
}

std::unique_ptr<Platform> Platform::FromEnvironment() {
  const char* prefix = std::getenv("WINEPREFIX");
  const char* home = std::getenv("HOME");
  if (prefix && *prefix) return FromDriveMap(ReadDriveMap(prefix));
  if (home && *home) return FromDriveMap(ReadDriveMap(std::string(home) + "/.wine"));
  return FromDriveMap({});
}

}  // namespace qm
