#include "platform/win32/win32_platform.h"

#include <windows.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/names.h"
#include "platform/search_order.h"
#include "platform/text.h"

namespace qm::win32 {

namespace {

// Windows' own attribute bits, but a link or a cloud placeholder is no
// directory to the program: it is an entry that is never entered. A file's
// read-only bit stays, as the deletion honours it; a link's does not, as a
// link is deleted whatever it says.
int AttributesOf(DWORD attributes, DWORD tag) {
  int bits = static_cast<int>(attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
  if (IsRealFolder(attributes, tag)) return bits | kAttrDirectory;
  return IsLink(attributes, tag) ? bits & ~kAttrReadOnly : bits;
}

// True when the identity the scan saw is the open entry's.
bool SameEntry(const EntryId& id, const EntryInfo& info) {
  return id.Known() && id.volume == info.volume && id.index == info.index;
}

bool IsReadOnlyFile(const EntryInfo& info) {
  return (info.attributes & FILE_ATTRIBUTE_READONLY) && !(info.attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !IsLink(info.attributes, info.tag);
}

std::string SystemFolder(UINT (*WINAPI query)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1];
  UINT length = query(buffer, MAX_PATH + 1);
  std::string folder;
  if (length == 0 || length > MAX_PATH || !text::Narrow(buffer, length, &folder)) return {};
  return folder;
}

}  // namespace

std::string CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  UniqueHandle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> buffer(size);
  char* text = nullptr;
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
      !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return {};
  }
  std::string sid = text;
  LocalFree(text);
  return sid;
}

Win32Platform::Win32Platform(const DriveMap& drives) : findDrives_([drives] { return drives; }) { Roots(); }

Win32Platform::Win32Platform(std::function<DriveMap()> findDrives, std::string recycleBinOwner)
    : findDrives_(std::move(findDrives)), recycleBinOwner_(std::move(recycleBinOwner)) {}

const std::map<char, UniqueHandle>& Win32Platform::Roots() const {
  std::call_once(opened_, [this] {
    for (const auto& [drive, folder] : findDrives_()) {
      UniqueHandle root = OpenRootFolder(folder);
      EntryInfo info;
      if (!root.valid() || !Inspect(root.get(), &info)) continue;
      rootIds_.Add(info);
      roots_[drive] = std::move(root);
    }
  });
  return roots_;
}

const DriveRoots& Win32Platform::RootIds() const {
  Roots();
  return rootIds_;
}

UniqueHandle Win32Platform::OpenFolder(const WindowsPath& path, size_t depth, Access access) const {
  auto root = Roots().find(path.drive);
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
    if (!next.valid() || !Inspect(next.get(), &info) || !IsRealFolder(info.attributes, info.tag)) return {};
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
  if (path.endsWithSeparator && !IsRealFolder(info->attributes, info->tag)) return {};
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
  return AttributesOf(info.attributes, info.tag);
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
  // No right to list it, or to pass a folder on its way: as an ordinary user
  // meets C:\Windows\Temp.
  if (!handle.valid() && GetLastError() == ERROR_ACCESS_DENIED) return FileSearch::Refused();
  std::vector<ListedEntry> listed;
  EntryInfo here;
  if (!handle.valid() || !Inspect(handle.get(), &here) || !ListFolder(handle.get(), &listed)) return {};
  std::vector<FindEntry> found;
  for (ListedEntry& entry : listed) {
    if (!names::MatchesWildcard(mask, entry.name)) continue;
    FindEntry match;
    match.name = std::move(entry.name);
    match.attributes = AttributesOf(entry.attributes, entry.tag);
    match.size = entry.size;
    match.id = {here.volume, entry.index};
    found.push_back(std::move(match));
  }
  return OrderedSearch(std::move(found), mask, filter);
}

bool Win32Platform::DeleteFile(const FoundItem& item, StayReason* reason, int64_t* bytes) {
  StayReason scratch;
  StayReason& why = reason ? *reason : scratch;
  why = StayReason::kNone;
  WindowsPath parsed;
  EntryInfo info;
  const std::string& path = item.path;
  const bool expected = item.kind != EntryKind::kAny;
  if (!ParseWindowsPath(path, &parsed)) return false;
  if (parsed.parts.empty()) {
    why = StayReason::kOther;  // a drive root is a folder
    return false;
  }
  UniqueHandle folder = OpenFolder(parsed, parsed.parts.size() - 1, Access::kList);
  UniqueHandle entry = folder.valid() ? OpenToDelete(folder.get(), parsed.parts.back(), &info) : UniqueHandle();
  if (IsCloudFile(info.attributes, info.tag)) {
    why = StayReason::kCloudFile;
    return false;
  }
  if (!entry.valid()) {
    // A folder is no file; something else that is there but cannot be
    // opened to delete says why.
    const DWORD error = GetLastError();
    if (IsRealFolder(info.attributes, info.tag)) {
      why = expected ? StayReason::kChanged : StayReason::kOther;
    } else if (Attributes(path) != -1) {
      why = ReasonOf(error);
    }
    return false;
  }
  if (parsed.endsWithSeparator) return false;  // names a folder, and this is none
  if (expected && !SameEntry(item.id, info)) {
    why = StayReason::kChanged;
    return false;
  }
  if (IsReadOnlyFile(info)) {
    why = StayReason::kReadOnly;
    return false;
  }
  if (!DeleteEntry(folder.get(), parsed.parts.back(), std::move(entry), info, &why)) return false;
  if (bytes) *bytes = info.FreedBytes();
  return true;
}

UniqueHandle Win32Platform::OpenFolderToWalk(const WindowsPath& path, UniqueHandle* parent, EntryInfo* info,
                                             StayReason* reason) const {
  *reason = StayReason::kOther;  // a drive root
  if (path.parts.empty()) return {};
  *parent = OpenFolder(path, path.parts.size() - 1, Access::kList);
  if (!parent->valid()) {
    *reason = StayReason::kNone;
    return {};
  }
  // Refused, too, when it is another drive's root reached through this one.
  return OpenSubfolder(parent->get(), path.parts.back(), Access::kList, RootIds(), info, reason);
}

Removal Win32Platform::EmptyFolder(const FoundItem& item, const EmptyRules& rules,
                                   const RemovalProgress& progress, const StopCheck& stop) {
  Removal refused;
  WindowsPath parsed;
  UniqueHandle parent;
  EntryInfo info;
  refused.reason = StayReason::kOther;
  if (!ParseWindowsPath(item.path, &parsed)) return refused;
  // Whatever stands there now is looked at: a reparse point named "C:\a\" stays one.
  parsed.endsWithSeparator = false;
  UniqueHandle folder = OpenFolderToWalk(parsed, &parent, &info, &refused.reason);
  const bool expected = item.kind != EntryKind::kAny;
  if (!folder.valid()) {
    // Something other than a folder stands where the scan saw one.
    if (expected && refused.reason == StayReason::kOther) refused.reason = StayReason::kChanged;
    return refused;
  }
  if (expected && !SameEntry(item.id, info)) {
    refused.reason = StayReason::kChanged;
    return refused;
  }
  return RemoveContents(folder.get(), rules, RootIds(), progress, stop);
}

bool Win32Platform::ReadFile(const std::string& path, std::string* bytes) {
  WindowsPath parsed;
  EntryInfo info;
  if (!ParseWindowsPath(path, &parsed) || parsed.parts.empty()) return false;
  UniqueHandle file = OpenEntry(parsed, Access::kReadWrite, &info);
  // The read-only bit refuses writing even where the system would let an
  // administrator open the file so.
  // A cloud placeholder is not fetched for its bytes.
  if (!file.valid() || (info.attributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(info.attributes, info.tag) ||
      IsCloudFile(info.attributes, info.tag) || IsReadOnlyFile(info)) {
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

int64_t Win32Platform::FolderSize(const std::string& path, const StopCheck& stop, EntryId* id,
                                  FolderCount* count) {
  if (id) *id = {};
  if (count) *count = {};
  WindowsPath parsed;
  if (!ParseWindowsPath(path, &parsed)) return 0;
  UniqueHandle folder = OpenFolder(parsed, parsed.parts.size(), Access::kList);
  EntryInfo info;
  if (!folder.valid() || !Inspect(folder.get(), &info)) return 0;
  // Another drive's root reached through this one is that drive's, not this folder's.
  if (!parsed.parts.empty() && RootIds().Contains(info)) return 0;
  if (id) *id = {info.volume, info.index};
  return SumFolder(folder.get(), RootIds(), stop, count);
}

void Win32Platform::AddRecycleBinFolders(char drive, HANDLE root, const StopCheck& stop,
                                         std::vector<std::string>* folders) const {
  std::vector<ListedEntry> bins;
  if (!ListFolder(root, &bins)) return;
  std::vector<std::string> found;
  for (const ListedEntry& bin : bins) {
    if (stop && stop()) return;
    if (!names::EqualIgnoringCase(bin.name, "$RECYCLE.BIN") || !IsRealFolder(bin.attributes, bin.tag)) continue;
    EntryInfo info;
    StayReason why;
    UniqueHandle binFolder = OpenSubfolder(root, bin.name, Access::kList, RootIds(), &info, &why);
    std::vector<ListedEntry> users;
    if (!binFolder.valid() || !ListFolder(binFolder.get(), &users)) continue;
    for (const ListedEntry& user : users) {
      if (user.name[0] == '.' || !IsRealFolder(user.attributes, user.tag)) continue;
      // Another user's deleted files are theirs, even to an administrator.
      if (!recycleBinOwner_.empty() && !names::EqualIgnoringCase(user.name, recycleBinOwner_)) continue;
      if (!OpenSubfolder(binFolder.get(), user.name, Access::kList, RootIds(), &info, &why).valid()) continue;
      found.push_back(std::string(1, drive) + ":\\" + bin.name + "\\" + user.name);
    }
  }
  std::sort(found.begin(), found.end(), names::LessIgnoringCase);
  folders->insert(folders->end(), found.begin(), found.end());
}

std::vector<std::string> Win32Platform::RecycleBinFolders(const StopCheck& stop) {
  std::vector<std::string> folders;
  for (const auto& [drive, root] : Roots()) AddRecycleBinFolders(drive, root.get(), stop, &folders);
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
