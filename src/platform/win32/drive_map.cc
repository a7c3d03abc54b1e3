// The drive map of a Windows system: its own fixed and removable drives.
#include <memory>

// Brings windows.h, with the platform's DeleteFile kept apart from its macro.
#include "platform/win32/win32_platform.h"
#include "platform/win32/system_registry.h"

namespace qm {

namespace {

char UpperLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

}  // namespace

DriveMap Platform::ReadDriveMap(const std::string&) {
  // Windows has no Wine prefix to read: its drives are its own.
  return {};
}

std::unique_ptr<Platform> Platform::FromDriveMap(const DriveMap& drives) {
  DriveMap upper;
  for (const auto& [letter, root] : drives) {
    if (char drive = UpperLetter(letter)) upper[drive] = root;
  }
  return std::make_unique<win32::Win32Platform>(upper);
}

std::unique_ptr<Platform> Platform::FromEnvironment() {
  // The drives are found when a file service is first called, on the
  // worker's thread: an empty card reader or a sleeping disk never holds up
  // a window. Network, optical and RAM drives hold no junk of this machine's own.
  auto findDrives = [] {
    DriveMap drives;
    DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
      if (!(letters & (1u << i))) continue;
      const char letter = static_cast<char>('A' + i);
      const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
      UINT type = GetDriveTypeW(root);
      if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE) drives[letter] = std::string{letter, ':', '\\'};
    }
    return drives;
  };
  auto platform = std::make_unique<win32::Win32Platform>(findDrives, win32::CurrentUserSid());
  // The system's own registry; its backups are named after this machine.
  RegStatus why = RegStatus::kOk;
  std::unique_ptr<Registry> registry = OpenSystemRegistry(&why);
  platform->SetRegistry(std::move(registry), why, RegistryLabelOf("windows-" + win32::ComputerName()));
  return platform;
}

}  // namespace qm
