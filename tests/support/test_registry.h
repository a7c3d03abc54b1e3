// For the tests of the Windows registry back end: they change the registry
// of the system they run on, so they run only under Wine, in the prefix of
// their own that the Windows leg makes ($WINEPREFIX set), never on a real
// Windows machine nor in the user's ~/.wine. Keys are written here with the
// registry API directly, as another program would leave them.
#pragma once

#include <windows.h>

#include <winternl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_prefix.h"

extern "C" NTSTATUS NTAPI NtQueryKey(HANDLE key, int infoClass, PVOID info, ULONG length, PULONG resultLength);
extern "C" NTSTATUS NTAPI NtDeleteKey(HANDLE key);

namespace qm::testing {

// True when running under Wine with an explicit $WINEPREFIX.
inline bool InWineTestPrefix() {
  if (!UnderWine()) return false;
  const char* prefix = std::getenv("WINEPREFIX");
  const std::string path = prefix ? prefix : "";
  return !path.empty() && path.find("/.wine") == std::string::npos;
}

#define QM_SKIP_OUTSIDE_WINE_TEST_PREFIX()                                                     \
  if (!::qm::testing::InWineTestPrefix()) {                                                    \
    GTEST_SKIP() << "changes the registry: runs only under Wine with a $WINEPREFIX of its own" \
                    " (scripts/test-windows.sh)";                                              \
  }

// Sets a value of the key, made when missing; false when the API refuses.
inline bool SetRegValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type,
                        const void* data, size_t bytes, REGSAM view = KEY_WOW64_64KEY) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &opened, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  const bool set = RegSetValueExW(opened, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                                  static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
  RegCloseKey(opened);
  return set;
}

// A REG_SZ value, its terminating NUL stored as regedit stores it.
inline bool SetRegText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                       REGSAM view = KEY_WOW64_64KEY) {
  return SetRegValue(root, key, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t), view);
}

// Removes the key with everything below it; nothing when it is missing.
inline void RemoveRegTree(HKEY root, const std::wstring& key, REGSAM view = KEY_WOW64_64KEY) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, DELETE | KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS) return;
  RegDeleteTreeW(opened, nullptr);
  RegCloseKey(opened);
  RegDeleteKeyExW(root, key.c_str(), view, 0);
}

// A registry link at `link` to the key `target` (a KernelKeyName).
inline bool MakeRegLink(HKEY root, const std::wstring& link, const std::wstring& target, REGSAM view = KEY_WOW64_64KEY) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, link.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                      KEY_ALL_ACCESS | view, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const bool set = RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                                  static_cast<DWORD>(target.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
  RegCloseKey(key);
  return set;
}

// Removes the link itself: the ordinary calls would reach its target.
inline void RemoveRegLink(HKEY root, const std::wstring& link, REGSAM view = KEY_WOW64_64KEY) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, link.c_str(), REG_OPTION_OPEN_LINK, DELETE | view, &key) != ERROR_SUCCESS) return;
  NtDeleteKey(key);
  RegCloseKey(key);
}

// The name the system knows the key by ("\REGISTRY\MACHINE\..."), as a
// registry link's target names it; empty when the key cannot be opened.
inline std::wstring KernelKeyName(HKEY root, const std::wstring& key, REGSAM view = KEY_WOW64_64KEY) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return {};
  std::vector<char> buffer(4096);
  ULONG got = 0;
  const NTSTATUS status = NtQueryKey(opened, 3 /* KeyNameInformation */,
                                     buffer.data(), static_cast<ULONG>(buffer.size()), &got);
  RegCloseKey(opened);
  if (status < 0) return {};
  const ULONG bytes = *reinterpret_cast<const ULONG*>(buffer.data());
  return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data() + sizeof(ULONG)), bytes / sizeof(wchar_t));
}

}  // namespace qm::testing
