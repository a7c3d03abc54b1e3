// The folder of registry backups on Windows,
// %LOCALAPPDATA%\Quillmoder\registry-backups, and the backup files. The
// user's local application data folder is readable by the user, SYSTEM and
// administrators alone, and the files take its permissions.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <utility>

#include "platform/registry.h"
#include "platform/text.h"

namespace qm {
namespace {

std::wstring LocalAppData() {
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && local[0]) return local;
  PWSTR folder = nullptr;
  std::wstring path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) path = folder;
  CoTaskMemFree(folder);
  return path;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolder(const std::wstring& path) {
  return CreateDirectoryW(path.c_str(), nullptr) || (GetLastError() == ERROR_ALREADY_EXISTS && IsFolder(path));
}

std::string Narrowed(const std::wstring& wide) {
  std::string utf8;
  return text::Narrow(wide.data(), wide.size(), &utf8) ? utf8 : std::string();
}

}  // namespace

std::string RegistryBackupFolder() {
  const std::wstring base = LocalAppData();
  if (base.empty() || !IsFolder(base)) return {};
  const std::wstring program = base + L"\\Quillmoder", folder = program + L"\\registry-backups";
  if (!MakeFolder(program) || !MakeFolder(folder)) return {};
  return Narrowed(folder);
}

std::string NewRegistryBackupPath(const std::string& label) {
  const std::string folder = RegistryBackupFolder();
  if (folder.empty()) return {};
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  const std::string base = folder + "\\" + RegistryLabelOf(label) + "-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    const std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".reg";
    if (GetFileAttributesW(text::Widen(path).c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND) {
      return path;
    }
  }
  return {};
}

std::vector<std::string> RegistryBackups() {
  const std::string folder = RegistryBackupFolder();
  if (folder.empty()) return {};
  const std::wstring wideFolder = text::Widen(folder);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW((wideFolder + L"\\*.reg").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::vector<std::pair<uint64_t, std::string>> backups;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const std::string name = Narrowed(found.cFileName);
    // "*.reg" also finds "x.regx" through its short name.
    if (name.size() <= 4 || _stricmp(name.c_str() + name.size() - 4, ".reg") != 0) continue;
    const uint64_t time =
        static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32 | found.ftLastWriteTime.dwLowDateTime;
    backups.emplace_back(time, folder + "\\" + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // Newest first; a name that sorts later breaks a tie of times.
  std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second > b.second;
  });
  std::vector<std::string> paths;
  for (auto& [time, path] : backups) paths.push_back(std::move(path));
  return paths;
}

RegStatus WriteRegFile(const std::string& path, const RegBackup& backup) {
  const std::string bytes = FormatRegFile(backup);
  const std::wstring target = text::Widen(path), temporary = target + L".part";
  if (bytes.empty() || target.empty()) return RegStatus::kBackupFailed;
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return RegStatus::kBackupFailed;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return RegStatus::kBackupFailed;
  }
  return RegStatus::kOk;
}

}  // namespace qm
