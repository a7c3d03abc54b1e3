/*
 * Decides whether registry data names a file, folder or program that is gone. ReadRegEnvironment
 * builds the variable map once from SystemInfo and the registry. ExpandRegText uses that map to
 * resolve "%NAME%". CommandState trims and expands a value, drops quotes, arguments and icon
 * index, and tests candidate paths through PathState. NamedPathState tests a value name as a path.
 * PathState answers kDoubt for anything but an existing lettered drive outside the Windows folder,
 * so only such paths can ever be called missing.
 */
#include "scan/registry_refs.h"

#include <vector>

#include "platform/names.h"
#include "platform/text.h"

namespace qm {
namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // A text of only blanks trims to empty.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void ReadValues(Registry& registry, const std::string& key, RegEnvironment* environment) {
  std::vector<RegValue> values;
  // A key that cannot be listed leaves the map unchanged; unnamed (default) values and values with
  // no text form are skipped.
  if (registry.Values(key, &values) != RegStatus::kOk) return;
  for (const RegValue& value : values) {
    std::string text;
    if (!value.name.empty() && RegValueText(value, &text)) {
      (*environment)[text::UpperAscii(value.name)] = text;
    }
  }
}

// One value of a key as text into the environment under `name`.
void ReadOne(Registry& registry, const std::string& key, const std::string& valueName,
             const std::string& name, RegEnvironment* environment) {
  RegValue value;
  std::string text;
  // Only non-empty text is stored, so a missing value never blanks out an earlier entry.
  if (registry.ReadValue(key, valueName, &value) == RegStatus::kOk && RegValueText(value, &text) &&
      !text.empty()) {
    (*environment)[name] = text;
  }
}

// A path on a lettered drive: "X:\..." with nothing a look-up could take as
// a pattern.
bool IsFullPath(const std::string& path) {
  // "C:\A" and "c:/a" pass; "C:", "C:A" and "\\server\x" fail.
  if (path.size() < 3 || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return false;
  const char drive = path[0];
  if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))) return false;
  // The search starts after the drive's colon, so a second colon ("C:\a:b") or any wildcard or
  // quote character is rejected.
  return path.find_first_of("*?\"<>|", 2) == std::string::npos &&
         path.find(':', 2) == std::string::npos;
}

bool BelowWindowsFolder(const SystemInfo& info, const std::string& path) {
  if (info.WindowsDirectory.empty()) return false;
  // With Windows "C:\windows", "c:/Windows/x.exe" becomes "c:\Windows\x.exe" and matches the
  // prefix "C:\windows\". The second test catches the folder itself. "C:\WindowsApps" does not
  // match.
  std::string windows = info.WindowsDirectory;
  if (windows.back() != '\\') windows.push_back('\\');
  std::string normal = path;
  for (char& c : normal) {
    if (c == '/') c = '\\';
  }
  return names::EqualIgnoringCase(normal.substr(0, windows.size()), windows) ||
         names::EqualIgnoringCase(normal + "\\", windows);
}

// One path as it stands: kDoubt unless a full path on a mapped drive outside
// the Windows folder, then whether it exists.
RefState PathState(Platform& platform, const SystemInfo& info, const std::string& path) {
  if (!IsFullPath(path) || BelowWindowsFolder(info, path)) return RefState::kDoubt;
  // The drive root is probed first so that a drive absent here gives kDoubt, not kMissing.
  if (platform.Attributes(path.substr(0, 3)) < 0) return RefState::kDoubt;  // no such drive here
  return platform.Attributes(path) >= 0 ? RefState::kPresent : RefState::kMissing;
}

// "...,12" or "...,-12" at the end: an icon's index in its file.
std::string WithoutIconIndex(const std::string& text) {
  const size_t comma = text.rfind(',');
  // "shell32.dll,-12" becomes "shell32.dll"; "a,b", "x," and "x,-" come back unchanged.
  if (comma == std::string::npos || comma + 1 >= text.size()) return text;
  size_t at = comma + 1;
  if (text[at] == '-') ++at;
  if (at >= text.size()) return text;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return text;
  }
  return Trimmed(text.substr(0, comma));
}

}  // namespace

RegEnvironment ReadRegEnvironment(Registry& registry, const SystemInfo& info) {
  RegEnvironment environment;
  environment["SYSTEMDRIVE"] = "C:";
  if (!info.WindowsDirectory.empty()) {
    environment["SYSTEMROOT"] = info.WindowsDirectory;
    environment["WINDIR"] = info.WindowsDirectory;
  }
  const std::string profile =
      !info.ProfileFolder.empty() ? info.ProfileFolder
                                  : info.UserName.empty() ? std::string() : "C:\\Users\\" + info.UserName;
  if (!profile.empty()) environment["USERPROFILE"] = profile;
  const std::string current = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";
  ReadOne(registry, current, "ProgramFilesDir", "PROGRAMFILES", &environment);
  ReadOne(registry, current, "ProgramFilesDir (x86)", "PROGRAMFILES(X86)", &environment);
  ReadOne(registry, current, "CommonFilesDir", "COMMONPROGRAMFILES", &environment);
  ReadOne(registry, current, "CommonFilesDir (x86)", "COMMONPROGRAMFILES(X86)", &environment);
  const std::string shell =
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  ReadOne(registry, shell, "AppData", "APPDATA", &environment);
  ReadOne(registry, shell, "Local AppData", "LOCALAPPDATA", &environment);
  ReadValues(registry,
             "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Environment",
             &environment);
  ReadValues(registry, "HKEY_CURRENT_USER\\Environment", &environment);
  return environment;
}

bool ExpandRegText(const std::string& text, const RegEnvironment& environment, std::string* expanded) {
  std::string current = text;
  // Values may name other variables (TEMP is "%USERPROFILE%\Temp").
  for (int depth = 0; depth < 8; ++depth) {
    const size_t open = current.find('%');
    if (open == std::string::npos) {
      *expanded = current;
      return true;
    }
    std::string next;
    size_t at = 0;
    while (at < current.size()) {
      const size_t start = current.find('%', at);
      if (start == std::string::npos) {
        next += current.substr(at);
        break;
      }
      const size_t end = current.find('%', start + 1);
      // An unpaired "%" or an unknown name makes the whole text unexpandable.
      if (end == std::string::npos) return false;
      const auto found = environment.find(text::UpperAscii(current.substr(start + 1, end - start - 1)));
      if (found == environment.end()) return false;
      next += current.substr(at, start - at) + found->second;
      at = end + 1;
    }
    current = std::move(next);
  }
  return false;
}

RefState CommandState(Platform& platform, const SystemInfo& info, const RegEnvironment& environment,
                      const std::string& command) {
  std::string text;
  if (!ExpandRegText(Trimmed(command), environment, &text)) return RefState::kDoubt;
  text = Trimmed(text);
  if (text.empty()) return RefState::kDoubt;
  if (text.front() == '"') {
    const size_t close = text.find('"', 1);
    if (close == std::string::npos) return RefState::kDoubt;
    // Only the quoted part counts; any arguments after the closing quote are ignored.
    return PathState(platform, info, WithoutIconIndex(text.substr(1, close - 1)));
  }
  text = WithoutIconIndex(text);
  // Each start of the text that ends before a blank, then the whole text.
  std::vector<std::string> candidates;
  // "C:\Program Files\A\a.exe /x" gives "C:\Program", "C:\Program Files\A\a.exe", then the whole
  // text.
  for (size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', blank + 1)) {
    candidates.push_back(text.substr(0, blank));
  }
  candidates.push_back(text);
  // The first start must be a full path on a mapped drive (not "MsiExec.exe",
  // not "\\server\..."); a later start that cannot be looked at is simply
  // not the program.
  if (PathState(platform, info, candidates.front()) == RefState::kDoubt) return RefState::kDoubt;
  for (const std::string& candidate : candidates) {
    // A candidate below the Windows folder makes the value doubtful even when an earlier candidate
    // was already found missing.
    if (BelowWindowsFolder(info, candidate)) return RefState::kDoubt;
    if (PathState(platform, info, candidate) == RefState::kPresent) return RefState::kPresent;
  }
  return RefState::kMissing;
}

RefState NamedPathState(Platform& platform, const SystemInfo& info, const std::string& name) {
  const RefState whole = PathState(platform, info, name);
  // Only a missing whole path earns a second try; kPresent and kDoubt stand.
  if (whole != RefState::kMissing) return whole;
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return whole;
  const std::string shorter = name.substr(0, dot);
  // "a.exe.FriendlyAppName" without its suffix still names a file with an extension.
  if (shorter.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) return whole;
  return PathState(platform, info, shorter);
}

}  // namespace qm
