#include "platform/win32/handles.h"

#include <winternl.h>

#include "platform/names.h"
#include "platform/text.h"

namespace qm::win32 {

namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

ACCESS_MASK RightsFor(Access access) {
  ACCESS_MASK rights = SYNCHRONIZE | FILE_READ_ATTRIBUTES;
  switch (access) {
    case Access::kInspect: break;
    case Access::kList: rights |= FILE_LIST_DIRECTORY; break;
    case Access::kRead: rights |= GENERIC_READ; break;
    case Access::kReadWrite: rights |= GENERIC_READ | GENERIC_WRITE; break;
    case Access::kDelete: rights |= DELETE | FILE_WRITE_ATTRIBUTES; break;
  }
  return rights;
}

NTSTATUS CreateAt(HANDLE folder, const std::wstring& name, ACCESS_MASK rights, ULONG disposition,
                  ULONG options, bool ignoreCase, HANDLE* handle) {
  if (name.empty() || name.size() > 32767) return static_cast<NTSTATUS>(0xC0000033L);
  UNICODE_STRING unicodeName;
  unicodeName.Buffer = const_cast<PWSTR>(name.c_str());
  unicodeName.Length = unicodeName.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &unicodeName, ignoreCase ? OBJ_CASE_INSENSITIVE : 0, folder, nullptr);
  IO_STATUS_BLOCK status;
  return NtCreateFile(handle, rights, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, kShareAll,
                      disposition,
                      options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT |
                          FILE_SYNCHRONOUS_IO_NONALERT,
                      nullptr, 0);
}

}  // namespace

UniqueHandle OpenAt(HANDLE folder, const std::string& name, Access access) {
  ULONG options = access == Access::kList ? FILE_DIRECTORY_FILE : 0;
  const std::wstring wide = text::Widen(name);
  // The name as it is first: where a file system tells letter case apart, it
  // wins over another entry that differs only in case.
  HANDLE handle = nullptr;
  if (CreateAt(folder, wide, RightsFor(access), FILE_OPEN, options, false, &handle) >= 0) return UniqueHandle(handle);
  NTSTATUS status = CreateAt(folder, wide, RightsFor(access), FILE_OPEN, options, true, &handle);
  if (status >= 0) return UniqueHandle(handle);
  // Callers read why from the last error, as after any Win32 call.
  SetLastError(RtlNtStatusToDosError(status));
  return {};
}

UniqueHandle OpenRootFolder(const std::string& path) {
  HANDLE handle = CreateFileW(text::Widen(path).c_str(), RightsFor(Access::kList), kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EntryInfo info;
  UniqueHandle root(handle);
  if (!root.valid() || !Inspect(root.get(), &info) || !(info.attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return root;
}

bool CreateFolderAt(HANDLE folder, const std::string& name) {
  HANDLE handle = nullptr;
  if (CreateAt(folder, text::Widen(name), RightsFor(Access::kInspect), FILE_CREATE, FILE_DIRECTORY_FILE, true, &handle) < 0) {
    return false;
  }
  CloseHandle(handle);
  return true;
}

bool Inspect(HANDLE entry, EntryInfo* info) {
  BY_HANDLE_FILE_INFORMATION file;
  if (!GetFileInformationByHandle(entry, &file)) return false;
  info->attributes = file.dwFileAttributes;
  info->size = IsRealFolder(file.dwFileAttributes) || IsReparsePoint(file.dwFileAttributes)
                   ? 0
                   : static_cast<int64_t>((uint64_t{file.nFileSizeHigh} << 32) | file.nFileSizeLow);
  info->volume = file.dwVolumeSerialNumber;
  info->index = (uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow;
  return true;
}

bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsReparsePoint(attributes);
}

bool ListFolder(HANDLE folder, std::vector<ListedEntry>* entries) {
  entries->clear();
  // Aligned for the records the system writes into it.
  std::vector<LONGLONG> buffer(8192);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size() * sizeof(LONGLONG)))) {
      return GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    auto* bytes = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
      auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
      ListedEntry entry;
      if (text::Narrow(record->FileName, record->FileNameLength / sizeof(wchar_t), &entry.name) &&
          entry.name != "." && entry.name != ".." && names::IsWindowsName(entry.name)) {
        entry.attributes = record->FileAttributes;
        entry.size = IsRealFolder(entry.attributes) || IsReparsePoint(entry.attributes)
                         ? 0
                         : record->EndOfFile.QuadPart;
        entries->push_back(std::move(entry));
      }
      if (record->NextEntryOffset == 0) break;
      bytes += record->NextEntryOffset;
    }
  }
}

bool DeleteOpened(HANDLE entry) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace qm::win32
