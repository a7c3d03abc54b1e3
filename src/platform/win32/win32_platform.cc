#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <limits>
#include <memory>
#include <vector>

#include "platform/names.h"
#include "platform/search_order.h"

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
  if (length == 0 || length > MAX_PATH || !Narrow(buffer, length, &folder)) return {};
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

bool Win32Platform::DeleteFile(const std::string& path) {
  WindowsPath parsed;
  EntryInfo info;
  if (!ParseWindowsPath(path, &parsed) || parsed.parts.empty()) return false;
  UniqueHandle entry = OpenEntry(parsed, Access::kDelete, &info);
  if (!entry.valid() || IsRealFolder(info.attributes) || IsReadOnlyFile(info.attributes)) return false;
  return DeleteOpened(entry.get());
}

bool Win32Platform::RemoveFolderTree(const std::string& path, const StopCheck& stop) {
  WindowsPath parsed;
  if (!ParseWindowsPath(path, &parsed) || parsed.parts.empty()) return false;
  UniqueHandle parent = OpenFolder(parsed, parsed.parts.size() - 1, Access::kList);
  // Refused, too, when it is another drive's root reached through this one.
  UniqueHandle folder =
      parent.valid() ? OpenSubfolder(parent.get(), parsed.parts.back(), Access::kList, rootIds_) : UniqueHandle();
  EntryInfo info;
  if (!folder.valid() || !Inspect(folder.get(), &info)) return false;
  if (RemoveContents(folder.get(), RemovalRules{}, rootIds_, stop) != RemovalResult::kAllGone) return false;
  folder = UniqueHandle();
  return DeleteFolderAt(parent.get(), parsed.parts.back(), info);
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

bool Win32Platform::EmptyRecycleBinOf(HANDLE root, const StopCheck& stop) {
  std::vector<ListedEntry> entries;
  if (!ListFolder(root, &entries)) return false;
  bool allGone = true;
  for (const ListedEntry& entry : entries) {
    if (!names::EqualIgnoringCase(entry.name, "$RECYCLE.BIN") || !IsRealFolder(entry.attributes)) continue;
    UniqueHandle bin = OpenSubfolder(root, entry.name, Access::kList, rootIds_);
    std::vector<ListedEntry> users;
    if (!bin.valid() || !ListFolder(bin.get(), &users)) {
      allGone = false;  // a bin we cannot read, or another drive's root
      continue;
    }
    // Only the per-user folders are emptied; they stay, as does anything
    // else lying directly in the bin.
    for (const ListedEntry& user : users) {
      if (!IsRealFolder(user.attributes)) continue;
      UniqueHandle own = OpenSubfolder(bin.get(), user.name, Access::kList, rootIds_);
      RemovalResult result = own.valid() ? RemoveContents(own.get(), RemovalRules{false, false}, rootIds_, stop)
                                         : RemovalResult::kSomeLeft;
      if (result == RemovalResult::kStopped) return false;
      if (result != RemovalResult::kAllGone) allGone = false;
    }
  }
  return allGone;
}

bool Win32Platform::EmptyRecycleBin(const StopCheck& stop) {
  bool allGone = true;
  for (const auto& [drive, root] : roots_) {
    if (!EmptyRecycleBinOf(root.get(), stop)) allGone = false;
    if (stop && stop()) return false;
  }
  return allGone;
}

std::string Win32Platform::UserName() {
  wchar_t buffer[257];
  DWORD length = 257;
  std::string name;
  if (!GetUserNameW(buffer, &length) || length == 0 || !Narrow(buffer, length - 1, &name)) return {};
  return names::IsProfileName(name) ? name : std::string();
}

std::string Win32Platform::WindowsDirectory() { return SystemFolder(GetWindowsDirectoryW); }

std::string Win32Platform::SystemDirectory() { return SystemFolder(GetSystemDirectoryW); }

}  // namespace qm::win32
