#include "platform/win32/win32_platform.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/names.h"
#include "platform/search_order.h"
#include "platform/text.h"

namespace qm::win32 {

namespace {

// Windows' own attribute bits, but a reparse point is no directory to the
// program: it is an entry that is never entered.
int AttributesOf(DWORD attributes) {
  int bits = static_cast<int>(attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
  return IsRealFolder(attributes) ? bits | kAttrDirectory : bits & ~kAttrReadOnly;
}

bool IsReadOnlyFile(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_READONLY) && !IsRealFolder(attributes) && !IsReparsePoint(attributes);
}

std::string SystemFolder(UINT (*WINAPI query)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1];
  UINT length = query(buffer, MAX_PATH + 1);
  std::string folder;
  if (length == 0 || length > MAX_PATH || !text::Narrow(buffer, length, &folder)) return {};
  return folder;
}

}  // namespace

Win32Platform::Win32Platform(const DriveMap& drives) {
  for (const auto& [drive, folder] : drives) {
    UniqueHandle root = OpenRootFolder(folder);
    EntryInfo info;
    if (!root.valid() || !Inspect(root.get(), &info)) continue;
    rootIds_.Add(info);
    roots_[drive] = std::move(root);
  }
}

UniqueHandle Win32Platform::OpenFolder(const WindowsPath& path, size_t depth, Access access) const {
  auto root = roots_.find(path.drive);
  if (root == roots_.end() || depth > path.parts.size()) return {};
  if (depth == 0) {
    // The root stays open for listing, which is all a root is used for.
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), root->second.get(), GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return UniqueHandle(copy);
  }
  UniqueHandle current;
  for (size_t i = 0; i < depth; ++i) {
    HANDLE here = i == 0 ? root->second.get() : current.get();
    UniqueHandle next = OpenAt(here, path.parts[i], i + 1 == depth ? access : Access::kList);
    EntryInfo info;
    if (!next.valid() || !Inspect(next.get(), &info) || !IsRealFolder(info.attributes)) return {};
    current = std::move(next);
  }
  return current;
}

UniqueHandle Win32Platform::OpenEntry(const WindowsPath& path, Access access, EntryInfo* info) const {
  UniqueHandle entry;
  if (path.parts.empty()) {
    entry = OpenFolder(path, 0, access);
  } else {
    UniqueHandle folder = OpenFolder(path, path.parts.size() - 1, Access::kList);
    if (folder.valid()) entry = OpenAt(folder.get(), path.parts.back(), access);
  }
  if (!entry.valid() || !Inspect(entry.get(), info)) return {};
  if (path.endsWithSeparator && !IsRealFolder(info->attributes)) return {};
  return entry;
}

bool Win32Platform::Exists(const std::string& path) {
  if (HasWildcard(path)) {
    FindEntry first;
    return FindFirst(path, FindFilter::kAny).Next(&first);
  }
  return Attributes(path) != -1;
}

int Win32Platform::Attributes(const std::string& path) {
  WindowsPath parsed;
  EntryInfo info;
  if (!ParseWindowsPath(path, &parsed) || !OpenEntry(parsed, Access::kInspect, &info).valid()) return -1;
  return AttributesOf(info.attributes);
}

int64_t Win32Platform::FileSize(const std::string& path) {
  WindowsPath parsed;
  EntryInfo info;
  if (!ParseWindowsPath(path, &parsed) || !OpenEntry(parsed, Access::kInspect, &info).valid()) return -1;
  return info.size;
}

FileSearch Win32Platform::FindFirst(const std::string& pattern, FindFilter filter) {
  std::string folderPath, mask;
  WindowsPath folder;
  if (!SplitPattern(pattern, &folderPath, &mask) || !ParseWindowsPath(folderPath, &folder)) return {};
  UniqueHandle handle = OpenFolder(folder, folder.parts.size(), Access::kList);
  std::vector<ListedEntry> listed;
  if (!handle.valid() || !ListFolder(handle.get(), &listed)) return {};
  std::vector<FindEntry> found;
  for (ListedEntry& entry : listed) {
    if (!names::MatchesWildcard(mask, entry.name)) continue;
    found.push_back({std::move(entry.name), AttributesOf(entry.attributes), entry.size});
  }
  return OrderedSearch(std::move(found), mask, filter);
}

bool Win32Platform::CreateFolder(const std::string& path) {
  WindowsPath parsed;
  if (!ParseWindowsPath(path, &parsed) || parsed.parts.empty()) return false;
  UniqueHandle parent = OpenFolder(parsed, parsed.parts.size() - 1, Access::kList);
  return parent.valid() && CreateFolderAt(parent.get(), parsed.parts.back());
}

bool Win32Platform::DeleteFile(const std::string& path, StayReason* reason, int64_t* bytes) {
  StayReason scratch;
  StayReason& why = reason ? *reason : scratch;
  why = StayReason::kNone;
  WindowsPath parsed;
  EntryInfo info;
  if (!ParseWindowsPath(path, &parsed)) return false;
  if (parsed.parts.empty()) {
    why = StayReason::kOther;  // a drive root is a folder
    return false;
  }
  UniqueHandle entry = OpenEntry(parsed, Access::kDelete, &info);
  if (!entry.valid()) {
    // Something that is there but cannot be opened to delete says why.
    const DWORD error = GetLastError();
    if (Attributes(path) != -1) why = ReasonOf(error);
    return false;
  }
  if (IsRealFolder(info.attributes) || IsReadOnlyFile(info.attributes)) {
    why = IsRealFolder(info.attributes) ? StayReason::kOther : StayReason::kReadOnly;
    return false;
  }
  if (DeleteOpened(entry.get())) {
    if (bytes) *bytes = info.size;
    return true;
  }
  why = ReasonOf(GetLastError());
  return false;
}

UniqueHandle Win32Platform::OpenFolderToWalk(const WindowsPath& path, UniqueHandle* parent, EntryInfo* info,
                                             StayReason* reason) const {
  *reason = StayReason::kOther;  // a drive root, a file or a reparse point
  if (path.parts.empty()) return {};
  *parent = OpenFolder(path, path.parts.size() - 1, Access::kList);
  UniqueHandle entry = parent->valid() ? OpenAt(parent->get(), path.parts.back(), Access::kInspect) : UniqueHandle();
  if (!entry.valid()) {
    *reason = StayReason::kNone;
    return {};
  }
  // Refused, too, when it is another drive's root reached through this one.
  UniqueHandle folder = OpenSubfolder(parent->get(), path.parts.back(), Access::kList, rootIds_);
  if (!folder.valid() || !Inspect(folder.get(), info)) return {};
  return folder;
}

bool Win32Platform::RemoveFolderTree(const std::string& path, const StopCheck& stop) {
  WindowsPath parsed;
  UniqueHandle parent;
  EntryInfo info;
  StayReason reason;
  if (!ParseWindowsPath(path, &parsed)) return false;
  UniqueHandle folder = OpenFolderToWalk(parsed, &parent, &info, &reason);
  if (!folder.valid() || !RemoveContents(folder.get(), EmptyRules{}, rootIds_, {}, stop).AllGone()) return false;
  folder = UniqueHandle();
  return DeleteFolderAt(parent.get(), parsed.parts.back(), info);
}

Removal Win32Platform::EmptyFolder(const std::string& path, const EmptyRules& rules,
                                   const RemovalProgress& progress, const StopCheck& stop) {
  Removal refused;
  WindowsPath parsed;
  UniqueHandle parent;
  EntryInfo info;
  refused.reason = StayReason::kOther;
  if (!ParseWindowsPath(path, &parsed)) return refused;
  // Whatever stands there now is looked at: a reparse point named "C:\a\" stays one.
  parsed.endsWithSeparator = false;
  UniqueHandle folder = OpenFolderToWalk(parsed, &parent, &info, &refused.reason);
  if (!folder.valid()) return refused;
  return RemoveContents(folder.get(), rules, rootIds_, progress, stop);
}

bool Win32Platform::ReadFile(const std::string& path, std::string* bytes) {
  WindowsPath parsed;
  EntryInfo info;
  if (!ParseWindowsPath(path, &parsed) || parsed.parts.empty()) return false;
  UniqueHandle file = OpenEntry(parsed, Access::kReadWrite, &info);
  // The read-only bit refuses writing even where the system would let an
  // administrator open the file so.
  if (!file.valid() || IsRealFolder(info.attributes) || IsReparsePoint(info.attributes) ||
      IsReadOnlyFile(info.attributes)) {
    return false;
  }
  std::string content;
  content.reserve(static_cast<size_t>(info.size));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) break;
    content.append(buffer, got);
  }
  *bytes = std::move(content);
  return true;
}

int64_t Win32Platform::FolderSize(const std::string& path, const StopCheck& stop) {
  WindowsPath parsed;
  if (!ParseWindowsPath(path, &parsed)) return 0;
  UniqueHandle folder = OpenFolder(parsed, parsed.parts.size(), Access::kList);
  EntryInfo info;
  if (!folder.valid() || !Inspect(folder.get(), &info)) return 0;
  // Another drive's root reached through this one is that drive's, not this folder's.
  if (!parsed.parts.empty() && rootIds_.Contains(info)) return 0;
  return SumFolder(folder.get(), rootIds_, stop);
}

void Win32Platform::AddRecycleBinFolders(char drive, HANDLE root, const StopCheck& stop,
                                         std::vector<std::string>* folders) const {
  std::vector<ListedEntry> bins;
  if (!ListFolder(root, &bins)) return;
  std::vector<std::string> found;
  for (const ListedEntry& bin : bins) {
    if (stop && stop()) return;
    if (!names::EqualIgnoringCase(bin.name, "$RECYCLE.BIN") || !IsRealFolder(bin.attributes)) continue;
    UniqueHandle binFolder = OpenSubfolder(root, bin.name, Access::kList, rootIds_);
    std::vector<ListedEntry> users;
    if (!binFolder.valid() || !ListFolder(binFolder.get(), &users)) continue;
    for (const ListedEntry& user : users) {
      if (user.name[0] == '.' || !IsRealFolder(user.attributes)) continue;
      if (!OpenSubfolder(binFolder.get(), user.name, Access::kList, rootIds_).valid()) continue;
      found.push_back(std::string(1, drive) + ":\\" + bin.name + "\\" + user.name);
    }
  }
  std::sort(found.begin(), found.end(), names::LessIgnoringCase);
  folders->insert(folders->end(), found.begin(), found.end());
}

std::vector<std::string> Win32Platform::RecycleBinFolders(const StopCheck& stop) {
  std::vector<std::string> folders;
  for (const auto& [drive, root] : roots_) AddRecycleBinFolders(drive, root.get(), stop, &folders);
  return folders;
}

std::string Win32Platform::UserName() {
  wchar_t buffer[257];
  DWORD length = 257;
  std::string name;
  if (!GetUserNameW(buffer, &length) || length == 0 || !text::Narrow(buffer, length - 1, &name)) return {};
  return names::IsProfileName(name) ? name : std::string();
}

std::string Win32Platform::ProfileFolder() {
  // The shell knows where the profile really is (another drive, a renamed
  // folder); only a plain drive path is taken, else the usual guess.
  wchar_t* folder = nullptr;
  std::string path;
  const bool known = SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder)) &&
                     text::Narrow(folder, wcslen(folder), &path);
  CoTaskMemFree(folder);
  WindowsPath parsed;
  if (known && path.size() > 3 && ParseWindowsPath(path, &parsed) && !parsed.parts.empty()) return path;
  return Platform::ProfileFolder();
}

std::string Win32Platform::WindowsDirectory() { return SystemFolder(GetWindowsDirectoryW); }

std::string Win32Platform::SystemDirectory() { return SystemFolder(GetSystemDirectoryW); }

}  // namespace qm::win32
