/*
 * Opens, inspects, lists and deletes file-system entries through handles, each entry opened by one
 * name relative to an already open folder handle. OpenAt and OpenToDelete both go through
 * OpenExisting and CreateAt, which never follow a reparse point. Inspect and ListFolder derive
 * sizes the same way through SizeOf, so a folder or link counts 0 bytes either way. DeleteOpened
 * works only on a handle opened with delete rights, as OpenToDelete or OpenAt with kDelete give.
 * The one shared state is the process-wide seam from System(), which only OpenAt consults.
 */
#include "platform/win32/handles.h"

#include <winternl.h>

#include "platform/names.h"
#include "platform/text.h"

namespace qm::win32 {

namespace {

// Every open here lets other programs read, write and delete the entry meanwhile, so an entry held
// open elsewhere can still be opened.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr NTSTATUS kFileIsADirectory = static_cast<NTSTATUS>(0xC00000BAL);

// FileDispositionInfoEx, from Windows 10 1607 on (1809 for the read-only flag).
struct DispositionEx {
  // The whole structure is this flags word; its size is what SetFileInformationByHandle receives.
  DWORD flags;
};
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

// In FILE_BASIC_INFO a zero attribute word means "unchanged", so clearing the only bit, READONLY,
// would do nothing; FILE_ATTRIBUTE_NORMAL is sent instead, and the zeroed times stay unchanged.
bool SetBasicAttributes(HANDLE entry, DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
}

// Every handle gets SYNCHRONIZE, which synchronous I/O requires, and FILE_READ_ATTRIBUTES, so
// Inspect works on any of them; kDelete adds FILE_WRITE_ATTRIBUTES so DeleteOpened can clear the
// read-only bit.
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

// Byte lengths must fit a USHORT: 32767 characters are 65534 bytes, the most that fits.
NTSTATUS CreateAt(HANDLE folder, const std::wstring& name, ACCESS_MASK rights, ULONG disposition,
                  ULONG options, bool ignoreCase, HANDLE* handle) {
  if (name.empty() || name.size() > 32767) return static_cast<NTSTATUS>(0xC0000033L);
  UNICODE_STRING unicodeName;
  unicodeName.Buffer = const_cast<PWSTR>(name.c_str());
  // Both lengths are in bytes and exclude the terminator.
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

// Opens an existing entry, the name as it is first: where a file system tells
// letter case apart, it wins over another entry that differs only in case.
NTSTATUS OpenExisting(HANDLE folder, const std::string& name, Access access, ULONG options, UniqueHandle* entry) {
  const std::wstring wide = text::Widen(name);
  HANDLE handle = nullptr;
  NTSTATUS status = CreateAt(folder, wide, RightsFor(access), FILE_OPEN, options, false, &handle);
  // Any failure, not only a missing name, triggers the case-insensitive retry, and its status
  // replaces the first one.
  if (status < 0) status = CreateAt(folder, wide, RightsFor(access), FILE_OPEN, options, true, &handle);
  if (status >= 0) {
    *entry = UniqueHandle(handle);
  } else {
    // Callers read why from the last error, as after any Win32 call.
    SetLastError(RtlNtStatusToDosError(status));
  }
  return status;
}

}  // namespace

// A function-local static: one seam per process, built on the first call.
SystemSeam& System() {
  static SystemSeam seam;
  return seam;
}

UniqueHandle OpenAt(HANDLE folder, const std::string& name, Access access) {
  // Checked before anything is opened, so a refused entry never gets a handle.
  if (System().refuses && System().refuses(name, access)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  UniqueHandle entry;
  // For kList, FILE_DIRECTORY_FILE makes opening a file fail.
  OpenExisting(folder, name, access, access == Access::kList ? FILE_DIRECTORY_FILE : 0, &entry);
  return entry;
}

UniqueHandle OpenToDelete(HANDLE folder, const std::string& name, EntryInfo* info) {
  UniqueHandle entry;
  const NTSTATUS status = OpenExisting(folder, name, Access::kDelete, FILE_NON_DIRECTORY_FILE, &entry);
  // Opened as a non-folder: a file or a link to one. If Inspect fails, the handle is closed and
  // nothing is returned.
  if (status >= 0) return Inspect(entry.get(), info) ? std::move(entry) : UniqueHandle();
  if (status != kFileIsADirectory) return {};
  // A folder, or a link to one: only a link is opened for deletion, and only
  // while it is still the entry that was looked at.
  EntryInfo seen;
  // Looked at with attribute rights only, so a real folder never receives a delete handle.
  UniqueHandle look = OpenAt(folder, name, Access::kInspect);
  if (!look.valid() || !Inspect(look.get(), &seen)) return {};
  *info = seen;
  if (!IsLink(seen.attributes, seen.tag)) {
    SetLastError(ERROR_DIRECTORY);
    return {};
  }
  // The name is looked up again and may now resolve to another entry, hence the volume and index
  // comparison.
  entry = OpenAt(folder, name, Access::kDelete);
  if (!entry.valid() || !Inspect(entry.get(), info)) return {};
  // On a mismatch `info` already describes the newer entry, as the second Inspect filled it.
  if (info->volume != seen.volume || info->index != seen.index) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // gone meanwhile
    return {};
  }
  return entry;
}

UniqueHandle OpenRootFolder(const std::string& path) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT, the path's links are followed;
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
  HANDLE handle = CreateFileW(text::Widen(path).c_str(), RightsFor(Access::kList), kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EntryInfo info;
  UniqueHandle root(handle);
  if (!root.valid() || !Inspect(root.get(), &info) || !(info.attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return root;
}

bool Inspect(HANDLE entry, EntryInfo* info) {
  BY_HANDLE_FILE_INFORMATION file;
  if (!GetFileInformationByHandle(entry, &file)) return false;
  info->attributes = file.dwFileAttributes;
  info->tag = 0;
  if (file.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag)) return false;
    info->tag = tag.ReparseTag;
  }
  info->size = SizeOf(info->attributes, info->tag,
                      static_cast<int64_t>((uint64_t{file.nFileSizeHigh} << 32) | file.nFileSizeLow));
  info->volume = file.dwVolumeSerialNumber;
  info->index = (uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow;
  info->links = file.nNumberOfLinks;
  return true;
}

bool IsLink(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag);
}

bool IsCloudFile(DWORD attributes, DWORD tag) {
  // Cloud tags differ only in the bits of IO_REPARSE_TAG_CLOUD_MASK.
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (tag & ~static_cast<DWORD>(IO_REPARSE_TAG_CLOUD_MASK)) == static_cast<DWORD>(IO_REPARSE_TAG_CLOUD);
}

bool IsRealFolder(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(attributes, tag) && !IsCloudFile(attributes, tag);
}

int64_t SizeOf(DWORD attributes, DWORD tag, int64_t size) {
  // A cloud placeholder is neither, so it keeps its reported size.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(attributes, tag) ? 0 : size;
}

bool ListFolder(HANDLE folder, std::vector<ListedEntry>* entries) {
  entries->clear();
  // Aligned for the records the system writes into it.
  std::vector<LONGLONG> buffer(8192);
  // The first call restarts the listing from its start, even on a handle listed before; later
  // calls continue where it stopped.
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size() * sizeof(LONGLONG)))) {
      // Running out of records is success; any other error returns false with `entries` holding
      // what was read so far.
      return GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    auto* bytes = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
      auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
      ListedEntry entry;
      // FileNameLength counts bytes and the name has no terminator; names that cannot be narrowed
      // or held by a Windows path are skipped.
      if (text::Narrow(record->FileName, record->FileNameLength / sizeof(wchar_t), &entry.name) &&
          entry.name != "." && entry.name != ".." && names::IsWindowsName(entry.name)) {
        entry.attributes = record->FileAttributes;
        // A listing gives a reparse point's tag in place of its extended attributes' size.
        entry.tag = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? record->EaSize : 0;
        entry.size = SizeOf(entry.attributes, entry.tag, record->EndOfFile.QuadPart);
        entry.index = static_cast<uint64_t>(record->FileId.QuadPart);
        entries->push_back(std::move(entry));
      }
      // Zero marks the last record in this buffer; the outer loop then asks for more.
      if (record->NextEntryOffset == 0) break;
      bytes += record->NextEntryOffset;
    }
  }
}

bool DeleteOpened(HANDLE entry, DWORD attributes) {
  DispositionEx posix{kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly};
  if (SetFileInformationByHandle(entry, kDispositionInfoEx, &posix, sizeof posix)) return true;
  const DWORD error = GetLastError();
  // Refused for the entry's own sake: the old call would be refused too.
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_DIR_NOT_EMPTY) return false;
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // The old disposition call fails on a read-only entry, so the bit is cleared first.
  if (readOnly && !SetBasicAttributes(entry, attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition)) return true;
  const DWORD refused = GetLastError();
  // The bit is restored on failure, and the refusal is set again because restoring may overwrite
  // the last error.
  if (readOnly) SetBasicAttributes(entry, attributes);
  SetLastError(refused);
  return false;
}

}  // namespace qm::win32
