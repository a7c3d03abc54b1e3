// This Windows system's own registry, through the registry API. Keys below
// "HKEY_LOCAL_MACHINE\Software\Wow6432Node" are opened in the 32-bit view
// (KEY_WOW64_32KEY) by their names without it, every other key in the 64-bit
// view, so that the 64-bit and the 32-bit program see the same keys under the
// same names. Nothing is checked for a running Wine: a Windows registry is
// changed by its API, which every other program sees at once.
#include <winternl.h>

#include <algorithm>
#include <vector>

#include "platform/names.h"
#include "platform/text.h"
#include "platform/win32/system_registry.h"

extern "C" NTSTATUS NTAPI NtQueryKey(HANDLE key, int infoClass, PVOID info, ULONG length, PULONG resultLength);

namespace qm {
namespace win32 {
namespace {

constexpr int kKeyNameInformation = 3;
constexpr NTSTATUS kBufferOverflow = static_cast<NTSTATUS>(0x80000005L);
constexpr NTSTATUS kBufferTooSmall = static_cast<NTSTATUS>(0xC0000023L);

// Access to open a key with for taking a whole tree / one value.
constexpr REGSAM kTreeAccess = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE;
constexpr REGSAM kValueAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;

class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() { Reset(nullptr); }
  HKEY get() const { return key_; }
  void Reset(HKEY key) {
    if (key_) RegCloseKey(key_);
    key_ = key;
  }

 private:
  HKEY key_ = nullptr;
};

// A key as the registry API opens it.
struct KeyPath {
  HKEY root = nullptr;
  bool machine = false;  // HKEY_LOCAL_MACHINE
  std::wstring sub;      // below the root, without "Wow6432Node" in the 32-bit view
  REGSAM view = KEY_WOW64_64KEY;
  size_t depth = 0;      // names below the root
};

// False for a root this program does not edit and for names that are not
// UTF-8 (no key can bear them).
bool ParseKey(const std::string& key, KeyPath* path) {
  const std::string full = RegKeyPath(key);
  const size_t slash = full.find('\\');
  const std::string root = full.substr(0, slash);
  if (root == "HKEY_CURRENT_USER") {
    path->root = HKEY_CURRENT_USER;
  } else if (root == "HKEY_LOCAL_MACHINE") {
    path->root = HKEY_LOCAL_MACHINE;
    path->machine = true;
  } else {
    return false;
  }
  std::vector<std::string> names;
  if (slash != std::string::npos) {
    for (std::string& name : text::Split(full.substr(slash + 1), "\\")) {
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
  path->depth = names.size();
  if (path->machine && names.size() >= 2 && names::EqualIgnoringCase(names[0], "Software") &&
      names::EqualIgnoringCase(names[1], "Wow6432Node")) {
    names.erase(names.begin() + 1);
    path->view = KEY_WOW64_32KEY;
  }
  std::string sub;
  for (const std::string& name : names) sub += (sub.empty() ? "" : "\\") + name;
  path->sub = text::Widen(sub);
  return sub.empty() || !path->sub.empty();
}

// The name the system knows the key by ("\REGISTRY\MACHINE\SOFTWARE\...");
// empty when it does not say.
std::wstring KernelName(HKEY key) {
  std::vector<char> buffer(512);
  for (int attempt = 0; attempt < 4; ++attempt) {
    ULONG got = 0;
    const NTSTATUS status =
        NtQueryKey(key, kKeyNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &got);
    if (status >= 0 && got >= sizeof(ULONG)) {
      ULONG bytes = 0;
      std::copy_n(buffer.data(), sizeof bytes, reinterpret_cast<char*>(&bytes));
      bytes = std::min<ULONG>(bytes, static_cast<ULONG>(buffer.size() - sizeof bytes));
      std::wstring name(bytes / sizeof(wchar_t), L'\0');
      std::copy_n(buffer.data() + sizeof bytes, name.size() * sizeof(wchar_t), reinterpret_cast<char*>(name.data()));
      return name;
    }
    if (status != kBufferOverflow && status != kBufferTooSmall) return {};
    buffer.resize(std::max<size_t>(got, buffer.size() * 2));
  }
  return {};
}

// A key reached through Wow6432Node that is the 64-bit view's own key (one
// both views share, or any key on a system without a 32-bit view) is that
// key: it is listed, measured and taken under its native name only.
bool SameAsNative(const KeyPath& path, HKEY key) {
  HKEY native = nullptr;
  if (RegOpenKeyExW(path.root, path.sub.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &native) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring mine = KernelName(key), theirs = KernelName(native);
  RegCloseKey(native);
  return !mine.empty() && _wcsicmp(mine.c_str(), theirs.c_str()) == 0;
}

LONG Open(const KeyPath& path, REGSAM access, OpenKey* key, DWORD options = 0) {
  HKEY opened = nullptr;
  const LONG error = RegOpenKeyExW(path.root, path.sub.c_str(), options, access | path.view, &opened);
  if (error != ERROR_SUCCESS) return error;
  key->Reset(opened);
  if (path.view == KEY_WOW64_32KEY && SameAsNative(path, opened)) {
    key->Reset(nullptr);
    return ERROR_FILE_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

// A registry link (a key whose SymbolicLinkValue names another key): a tree
// holding one is never taken, since deleting through it would delete what it
// points to.
bool IsLink(const KeyPath& path) {
  OpenKey key;
  if (Open(path, KEY_QUERY_VALUE, &key, REG_OPTION_OPEN_LINK) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  return RegQueryValueExW(key.get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
         type == REG_LINK;
}

class SystemRegistry final : public Registry {
 public:
  SystemRegistry() : elevated_(ProcessIsElevated()) {}

  RegStatus Subkeys(const std::string& key, std::vector<std::string>* names) override {
    names->clear();
    KeyPath path;
    OpenKey opened;
    if (!ParseKey(key, &path)) return RegStatus::kNotFound;
    LONG error = Open(path, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &opened);
    if (error != ERROR_SUCCESS) return StatusOfError(path.machine, error);
    for (DWORD i = 0;; ++i) {
      wchar_t name[256];  // a key name holds at most 255 characters
      DWORD length = 256;
      error = RegEnumKeyExW(opened.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (error == ERROR_NO_MORE_ITEMS) break;
      if (error != ERROR_SUCCESS) return StatusOfError(path.machine, error);
      std::string utf8;
      if (text::Narrow(name, length, &utf8)) names->push_back(std::move(utf8));  // else no path names it
    }
    std::sort(names->begin(), names->end(), names::LessIgnoringCase);
    return RegStatus::kOk;
  }

  RegStatus Values(const std::string& key, std::vector<RegValue>* values) override {
    values->clear();
    KeyPath path;
    OpenKey opened;
    if (!ParseKey(key, &path)) return RegStatus::kNotFound;
    LONG error = Open(path, KEY_QUERY_VALUE, &opened);
    if (error != ERROR_SUCCESS) return StatusOfError(path.machine, error);
    DWORD longestName = 0, largestData = 0;
    RegQueryInfoKeyW(opened.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                     &largestData, nullptr, nullptr);
    std::vector<wchar_t> name(longestName + 1);
    std::vector<BYTE> data(largestData + 2);  // never empty: a null buffer asks only the size
    for (DWORD i = 0, grown = 0;;) {
      DWORD nameLength = static_cast<DWORD>(name.size()), dataLength = static_cast<DWORD>(data.size());
      DWORD type = REG_NONE;
      error = RegEnumValueW(opened.get(), i, name.data(), &nameLength, nullptr, &type, data.data(), &dataLength);
      if (error == ERROR_NO_MORE_ITEMS) break;
      if (error == ERROR_MORE_DATA && ++grown < 8) {  // a value grew meanwhile
        name.resize(std::max<size_t>(name.size() * 2, 16384));
        data.resize(std::max<size_t>(data.size() * 2, dataLength + 2));
        continue;
      }
      if (error != ERROR_SUCCESS) return StatusOfError(path.machine, error);
      ++i;
      RegValue value;
      if (!text::Narrow(name.data(), nameLength, &value.name)) continue;  // no name to take it by
      value.type = type;
      value.data.assign(reinterpret_cast<const char*>(data.data()), dataLength);
      values->push_back(std::move(value));
    }
    return RegStatus::kOk;
  }

  RegStatus ReadValue(const std::string& key, const std::string& name, RegValue* value) override {
    KeyPath path;
    OpenKey opened;
    const std::wstring wide = text::Widen(name);
    if (!ParseKey(key, &path) || (!name.empty() && wide.empty())) return RegStatus::kNotFound;
    LONG error = Open(path, KEY_QUERY_VALUE, &opened);
    if (error != ERROR_SUCCESS) return StatusOfError(path.machine, error);
    std::vector<BYTE> data(256);
    DWORD type = REG_NONE, length = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
      length = static_cast<DWORD>(data.size());
      error = RegQueryValueExW(opened.get(), wide.c_str(), nullptr, &type, data.data(), &length);
      if (error != ERROR_MORE_DATA) break;
      data.resize(std::max<size_t>(data.size() * 2, length + 2));
    }
    if (error != ERROR_SUCCESS) return StatusOfError(path.machine, error);
    value->name = name;
    value->type = type;
    value->data.assign(reinterpret_cast<const char*>(data.data()), length);
    return RegStatus::kOk;
  }

  RegStatus Export(const RegEntry& entry, RegBackup* backup) override {
    const std::string key = RegKeyPath(entry.key);
    if (!entry.wholeKey) {
      RegValue value;
      const RegStatus status = ReadValue(key, entry.value, &value);
      if (status != RegStatus::kOk) return status;
      backup->push_back(RegSection{key, {std::move(value)}});
      return RegStatus::kOk;
    }
    // Parents first, subkeys in name order.
    RegBackup sections;
    std::vector<std::string> pending{key};
    while (!pending.empty()) {
      RegSection section{pending.back(), {}};
      pending.pop_back();
      KeyPath path;
      if (ParseKey(section.key, &path) && IsLink(path)) return RegStatus::kNoPermission;
      std::vector<std::string> names;
      RegStatus status = Values(section.key, &section.values);
      if (status == RegStatus::kOk) status = Subkeys(section.key, &names);
      if (status != RegStatus::kOk) return status;
      for (auto name = names.rbegin(); name != names.rend(); ++name) pending.push_back(section.key + "\\" + *name);
      sections.push_back(std::move(section));
    }
    backup->insert(backup->end(), sections.begin(), sections.end());
    return RegStatus::kOk;
  }

  RegStatus Writable() override { return RegStatus::kOk; }

  RegStatus Delete(const std::vector<RegEntry>& entries, const RegBackupSink& backup,
                   std::vector<RegStatus>* results) override {
    results->assign(entries.size(), RegStatus::kOk);
    RegBackup sections;
    std::vector<size_t> going;
    for (size_t i = 0; i < entries.size(); ++i) {
      RegStatus status = MayRemove(entries[i]);
      if (status == RegStatus::kOk) status = ExportUnchanged(entries[i], &sections);
      (*results)[i] = status;
      if (status == RegStatus::kOk) going.push_back(i);
    }
    if (!going.empty() && !backup(sections)) {
      for (size_t i : going) (*results)[i] = RegStatus::kBackupFailed;
      going.clear();
    }
    for (size_t i : going) (*results)[i] = Remove(entries[i]);
    for (RegStatus status : *results) {
      if (status != RegStatus::kOk && status != RegStatus::kNotFound) return status;
    }
    return RegStatus::kOk;
  }

  RegStatus Import(const RegBackup& backup) override {
    RegStatus result = RegStatus::kOk;
    auto fail = [&result](RegStatus status) {
      if (result == RegStatus::kOk) result = status;
    };
    for (const RegSection& section : backup) {
      KeyPath path;
      if (!ParseKey(section.key, &path) || path.depth == 0) {
        fail(RegStatus::kBadBackup);  // another root, or a whole hive
        continue;
      }
      HKEY created = nullptr;
      const LONG error = RegCreateKeyExW(path.root, path.sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_SET_VALUE | path.view, nullptr, &created, nullptr);
      OpenKey key;
      key.Reset(created);
      const RegStatus status = ChangeRefusal(path.machine, elevated_, error);
      if (status != RegStatus::kOk) {
        fail(status);
        continue;
      }
      for (const RegValue& value : section.values) {
        const std::wstring name = text::Widen(value.name);
        if (!value.name.empty() && name.empty()) {
          fail(RegStatus::kBadBackup);
          continue;
        }
        const LONG set = RegSetValueExW(key.get(), name.c_str(), 0, value.type,
                                        reinterpret_cast<const BYTE*>(value.data.data()),
                                        static_cast<DWORD>(value.data.size()));
        if (set != ERROR_SUCCESS) fail(StatusOfError(path.machine, set));
      }
    }
    return result;
  }

 private:
  // Whether the entry may be taken by this process: its key opened for the
  // change as the removal will open it.
  RegStatus MayRemove(const RegEntry& entry) const {
    KeyPath path;
    if (!ParseKey(entry.key, &path)) return RegStatus::kNotFound;
    if (entry.wholeKey && path.depth == 0) return RegStatus::kNoPermission;  // never a whole hive
    OpenKey key;
    return ChangeRefusal(path.machine, elevated_, Open(path, entry.wholeKey ? kTreeAccess : kValueAccess, &key));
  }

  RegStatus Remove(const RegEntry& entry) const {
    KeyPath path;
    OpenKey key;
    if (!ParseKey(entry.key, &path)) return RegStatus::kNotFound;
    LONG error = Open(path, entry.wholeKey ? kTreeAccess : kValueAccess, &key);
    if (error == ERROR_SUCCESS && entry.wholeKey) {
      // Everything below the key, then the key, in the view it was found in.
      error = RegDeleteTreeW(key.get(), nullptr);
      if (error == ERROR_SUCCESS) error = RegDeleteKeyExW(path.root, path.sub.c_str(), path.view, 0);
    } else if (error == ERROR_SUCCESS) {
      error = RegDeleteValueW(key.get(), text::Widen(entry.value).c_str());
    }
    const RegStatus status = StatusOfError(path.machine, error);
    return status == RegStatus::kUnreadable ? RegStatus::kWriteFailed : status;
  }

  const bool elevated_;
};

}  // namespace

RegStatus StatusOfError(bool machine, LONG error) {
  switch (error) {
    case ERROR_SUCCESS: return RegStatus::kOk;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_KEY_DELETED: return RegStatus::kNotFound;
    case ERROR_ACCESS_DENIED: return machine ? RegStatus::kNeedsAdmin : RegStatus::kNoPermission;
    default: return RegStatus::kUnreadable;
  }
}

RegStatus ChangeRefusal(bool machine, bool elevated, LONG openError) {
  const RegStatus status = StatusOfError(machine, openError);
  if (status == RegStatus::kOk && machine && !elevated) return RegStatus::kNeedsAdmin;
  return status;
}

bool ProcessIsElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  CloseHandle(token);
  return known && elevation.TokenIsElevated != 0;
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  std::string utf8;
  if (!GetComputerNameW(name, &length) || !text::Narrow(name, length, &utf8)) return {};
  return utf8;
}

}  // namespace win32

// Windows has no Wine prefixes to edit.
std::unique_ptr<Registry> OpenWineRegistry(const std::string&) { return nullptr; }

std::unique_ptr<Registry> OpenSystemRegistry(RegStatus* why) {
  if (why) *why = RegStatus::kOk;
  return std::make_unique<win32::SystemRegistry>();
}

std::unique_ptr<Registry> OpenRegistry(const Place&, RegStatus* why) { return OpenSystemRegistry(why); }

}  // namespace qm
