// Files reached through handles: every entry is opened relative to its open
// folder (NtCreateFile with a root directory, the Windows counterpart of
// openat), and always with FILE_OPEN_REPARSE_POINT, so that a junction,
// symbolic link or mounted folder is opened as itself and never followed,
// not even one swapped in for a folder since it was listed. What an entry
// is, is read from its open handle, and deletion goes through that handle.
#pragma once

#include <windows.h>
// windows.h names DeleteFileA or DeleteFileW so; here it is the platform's own
// service, and the system call is spelled out where it is meant.
#undef DeleteFile

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qm::win32 {

// An owned handle, closed when it goes.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr; }

 private:
  void Reset() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
  }

  HANDLE handle_ = nullptr;
};

// What to open an entry for.
enum class Access {
  kInspect,    // attributes only
  kList,       // list a folder
  kRead,       // read a file's bytes
  kReadWrite,  // read and write a file's bytes
  kDelete,     // delete it, and clear its read-only bit where that is needed
};

// Opens the entry `name` (one name, matched ignoring letter case) of the open
// folder. A reparse point is opened as itself. Invalid when it is missing or
// cannot be opened so, with the system's error as the last error.
UniqueHandle OpenAt(HANDLE folder, const std::string& name, Access access);

// Where a test makes the system refuse an entry as it refuses an ordinary
// user C:\Windows\Temp: Wine, run by root, refuses nothing. When `refuses`
// is set and says yes, OpenAt opens nothing and the last error is
// ERROR_ACCESS_DENIED. The program never sets it; a test that does puts it
// back before it ends.
struct SystemSeam {
  bool (*refuses)(const std::string& name, Access access) = nullptr;
};
SystemSeam& System();
// Opens a folder by its full Win32 path, following what the path names (a
// drive map's own business, like a Linux drive's link).
UniqueHandle OpenRootFolder(const std::string& path);

// What an open handle says of its entry.
struct EntryInfo {
  DWORD attributes = 0;  // FILE_ATTRIBUTE_* bits
  DWORD tag = 0;         // the reparse tag; 0 for an entry without one
  int64_t size = 0;      // bytes of a file; 0 for a folder or a link
  uint64_t volume = 0;   // volume serial number and file index:
  uint64_t index = 0;    // together they tell one entry apart from another
  DWORD links = 1;       // the file's names: its bytes are freed with the last
  // The bytes that deleting this name frees.
  int64_t FreedBytes() const { return links > 1 ? 0 : size; }
};
bool Inspect(HANDLE entry, EntryInfo* info);

// Opens the file or link `name` of the open folder to delete it. A folder is
// not opened for deletion, which would fail where another program has it as
// its current folder: the handle is invalid then and `info` says it is a
// folder. `info` says what the opened entry is.
UniqueHandle OpenToDelete(HANDLE folder, const std::string& name, EntryInfo* info);

// What a reparse tag makes of an entry. Only name surrogates (junctions,
// symbolic links, mounted folders) are links: never entered, 0 bytes, removed
// as themselves. Compressed, deduplicated and other tagged entries are files
// and folders like any other, except cloud-file placeholders: deleting one
// deletes the file in the cloud, so they are never deleted nor entered.
bool IsLink(DWORD attributes, DWORD tag);
bool IsCloudFile(DWORD attributes, DWORD tag);
// A folder that the walks enter: no link, no cloud placeholder.
bool IsRealFolder(DWORD attributes, DWORD tag);
// The bytes an entry of `size` bytes counts for: 0 for folders and links.
int64_t SizeOf(DWORD attributes, DWORD tag, int64_t size);

// An entry of a folder listing, in the folder's own order.
struct ListedEntry {
  std::string name;
  DWORD attributes = 0;
  DWORD tag = 0;
  int64_t size = 0;
  uint64_t index = 0;  // the file index, as Inspect gives it
};
// Every entry of the open folder (opened with kList) other than "."
// and "..", whose name a Windows path can hold. False when it cannot be read.
bool ListFolder(HANDLE folder, std::vector<ListedEntry>* entries);

// Deletes the open entry (opened with kDelete or OpenToDelete), whose
// attributes are `attributes`: with POSIX semantics, so that its name goes at
// once even while another program holds it open, ignoring the read-only bit.
// Where the system lacks that call, the old one only marks the entry for
// deletion when its last handle closes, after clearing its read-only bit.
// A folder must be empty. True when the system took the call.
bool DeleteOpened(HANDLE entry, DWORD attributes);

}  // namespace qm::win32
