#include "platform/places.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <tuple>

#include "platform/host_files.h"
#include "platform/names.h"
#include "platform/posix_platform.h"

namespace qm {

namespace {

// Profile folders that belong to no one user.
constexpr const char* kSharedProfiles[] = {"Public", "Default", "Default User", "All Users"};

// File systems a Windows partition is mounted with. No other mount is looked
// into, so a network mount that stopped answering cannot stall discovery.
constexpr const char* kWindowsFileSystems[] = {"ntfs", "ntfs3", "fuseblk", "ntfs-3g"};

// Where Steam keeps its own library, native and Flatpak, below the home folder.
constexpr const char* kSteamRoots[] = {
    "/.steam/steam",
    "/.steam/root",
    "/.local/share/Steam",
    "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
    "/.var/app/com.valvesoftware.Steam/data/Steam",
    "/.var/app/com.valvesoftware.Steam/.steam/steam",
};

// Folders below the home folder whose every subfolder may be a prefix.
struct PrefixFolder {
  PlaceKind kind;
  const char* label;
  const char* path;
};
constexpr PrefixFolder kPrefixFolders[] = {
    {PlaceKind::kWinePrefixes, "Wine", "/.local/share/wineprefixes"},
    {PlaceKind::kLutris, "Lutris", "/Games"},
    {PlaceKind::kBottles, "Bottles", "/.local/share/bottles/bottles"},
    {PlaceKind::kBottles, "Bottles", "/.var/app/com.usebottles.bottles/data/bottles/bottles"},
    {PlaceKind::kDeepinWine, "deepin-wine", "/.deepinwine"},
    {PlaceKind::kCrossOver, "CrossOver", "/.cxoffice"},
    {PlaceKind::kPlayOnLinux, "PlayOnLinux", "/.PlayOnLinux/wineprefix"},
};

// Lutris keeps one file per game in one of these, by its version.
constexpr const char* kLutrisGameFolders[] = {"/.config/lutris/games", "/.local/share/lutris/games"};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Titled(const char* label, const std::string& name) { return std::string(label) + "：" + name; }

std::string LastComponent(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos || cut + 1 == path.size() ? path : path.substr(cut + 1);
}

bool IsInside(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsRealFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSharedProfile(const std::string& profile) {
  return std::any_of(std::begin(kSharedProfiles), std::end(kSharedProfiles),
                     [&](const char* shared) { return names::EqualIgnoringCase(profile, shared); });
}

// The user whose profile the rules clean below the drive root `driveC`.
std::string UserOf(const std::string& driveC, const PlaceSources& sources) {
  if (names::IsProfileName(sources.wineUserName)) return sources.wineUserName;
  const std::string users = host::FolderNamed(driveC, "users");
  std::vector<std::string> own;
  if (!users.empty()) {
    for (const std::string& profile : host::EntryNames(driveC + "/" + users, S_IFDIR)) {
      if (names::EqualIgnoringCase(profile, sources.loginName)) return sources.loginName;
      if (!IsSharedProfile(profile) && names::IsProfileName(profile)) own.push_back(profile);
    }
  }
  return own.size() == 1 ? own.front() : sources.loginName;
}

// The drives of the prefix at the resolved folder `root` that lie inside it;
// C: is drive_c when dosdevices names none.
DriveMap PrefixDrives(const std::string& root) {
  DriveMap drives;
  for (const auto& [letter, target] : host::DosDevices(root)) {
    if (IsInside(target, root)) drives[letter] = target;
  }
  if (!drives.contains('C')) {
    const std::string driveC = host::ResolvedFolder(root + "/drive_c");
    if (!driveC.empty() && IsInside(driveC, root)) drives['C'] = driveC;
  }
  return drives;
}

// The place of the prefix at the resolved folder `root`; false when it is none.
bool PrefixPlace(PlaceKind kind, const std::string& name, const std::string& root,
                 const PlaceSources& sources, Place* place) {
  if (root.empty()) return false;
  DriveMap drives = PrefixDrives(root);
  if (!drives.contains('C')) return false;
  const std::string user = UserOf(drives['C'], sources);
  *place = {kind, name, root, std::move(drives), user};
  return true;
}

// True when the resolved folder `root` is the root of a Windows partition,
// holding Windows and Users; `users` is then the Users folder.
bool IsWindowsRoot(const std::string& root, std::string* users) {
  if (root.empty() || host::FolderNamed(root, "Windows").empty()) return false;
  const std::string usersName = host::FolderNamed(root, "Users");
  *users = root + "/" + usersName;
  return !usersName.empty();
}

// One pair of a Valve KeyValues text (libraryfolders.vdf, appmanifest_*.acf),
// with the depth of the block it stands in (0 outside any).
struct KeyValue {
  int depth;
  std::string key;
  std::string value;
};

// Reads a quoted token whose opening quote is at `at`; false when the text
// ends before its closing quote.
bool ReadQuoted(const std::string& text, size_t* at, std::string* token) {
  for (size_t i = *at + 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      *at = i + 1;
      return true;
    }
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    *token += text[i];
  }
  return false;
}

// The pairs of the text in order. A text broken off or malformed midway gives
// the pairs before the fault.
std::vector<KeyValue> ReadKeyValues(const std::string& text) {
  std::vector<KeyValue> pairs;
  int depth = 0;
  bool haveKey = false;
  std::string key;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '/' && text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
    } else if (c == '{' || c == '}') {
      // A block needs a name before it, and no pair may be left open.
      if (c == '{' ? !haveKey : haveKey || depth == 0) break;
      depth += c == '{' ? 1 : -1;
      haveKey = false;
      ++i;
    } else {
      std::string token;
      if (c == '"') {
        if (!ReadQuoted(text, &i, &token)) break;
      } else {
        size_t end = text.find_first_of(" \t\r\n{}\"", i);
        if (end == std::string::npos) end = text.size();
        token = text.substr(i, end - i);
        i = end;
      }
      if (haveKey) pairs.push_back({depth, std::move(key), std::move(token)});
      else key = std::move(token);
      haveKey = !haveKey;
    }
  }
  return pairs;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The library folders a libraryfolders.vdf lists: "path" in each numbered
// block, or the numbered value itself in the older layout.
std::vector<std::string> LibraryPaths(const std::string& vdf) {
  std::vector<std::string> paths;
  for (const KeyValue& pair : ReadKeyValues(vdf)) {
    bool listed = (pair.depth == 2 && names::EqualIgnoringCase(pair.key, "path")) ||
                  (pair.depth == 1 && AllDigits(pair.key));
    if (listed && pair.value.starts_with('/')) paths.push_back(pair.value);
  }
  return paths;
}

// The game's name from its manifest in one of the libraries; the app id when
// no manifest names it.
std::string GameName(const std::vector<std::string>& libraries, const std::string& appId) {
  for (const std::string& library : libraries) {
    std::string acf;
    if (!host::ReadSmallFile(library + "/steamapps/appmanifest_" + appId + ".acf", &acf)) continue;
    for (const KeyValue& pair : ReadKeyValues(acf)) {
      if (pair.depth == 1 && names::EqualIgnoringCase(pair.key, "name") && !pair.value.empty()) {
        return pair.value;
      }
    }
  }
  return appId;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0]) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// The value of the first line `key: value` in a Lutris game file, indented
// (inside a section) or not; empty when there is none.
std::string YamlValue(const std::string& yaml, const std::string& key, bool indented) {
  size_t start = 0;
  while (start < yaml.size()) {
    size_t end = yaml.find('\n', start);
    if (end == std::string::npos) end = yaml.size();
    const std::string line = yaml.substr(start, end - start);
    const bool lineIndented = line.starts_with(' ') || line.starts_with('\t');
    const std::string trimmed = Trimmed(line);
    if (lineIndented == indented && trimmed.starts_with(key + ":")) {
      return Unquoted(Trimmed(trimmed.substr(key.size() + 1)));
    }
    start = end + 1;
  }
  return {};
}

// The game's name for a Lutris game file: its "name", else the file's name
// without the ".yml" and the number Lutris appends ("portal-2-1650000000").
std::string LutrisGameName(const std::string& yaml, const std::string& fileName) {
  std::string name = YamlValue(yaml, "name", false);
  if (!name.empty()) return name;
  name = fileName.substr(0, fileName.size() - 4);
  const size_t dash = name.find_last_of('-');
  if (dash != std::string::npos && dash > 0 && AllDigits(name.substr(dash + 1))) name.resize(dash);
  return name;
}

// Undoes the octal escapes of a mount table field ("\\040" for a blank).
std::string MountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const bool escaped = field[i] == '\\' && i + 3 < field.size() &&
                         field.find_first_not_of("01234567", i + 1) >= i + 4;
    if (escaped) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Collects places, each folder once (each profile of a partition once).
class Finder {
 public:
  explicit Finder(const PlaceSources& sources) : sources_(sources) {}

  void AddPrefix(PlaceKind kind, const std::string& name, const std::string& folder) {
    AddResolvedPrefix(kind, name, host::ResolvedFolder(folder));
  }

  // Every real subfolder of `folder` (links are not followed) that is a prefix.
  void AddPrefixesIn(PlaceKind kind, const char* label, const std::string& folder) {
    const std::string resolved = host::ResolvedFolder(folder);
    if (resolved.empty()) return;
    for (const std::string& name : host::EntryNames(resolved, S_IFDIR)) {
      AddResolvedPrefix(kind, Titled(label, name), resolved + "/" + name);
    }
  }

  void AddSteam() {
    std::vector<std::string> libraries;
    auto addLibrary = [&](const std::string& path) {
      std::string library = host::ResolvedFolder(path);
      if (!library.empty() && std::find(libraries.begin(), libraries.end(), library) == libraries.end()) {
        libraries.push_back(std::move(library));
      }
    };
    for (const char* root : kSteamRoots) {
      const std::string steam = host::ResolvedFolder(sources_.home + root);
      if (steam.empty()) continue;
      addLibrary(steam);
      std::string vdf;
      if (host::ReadSmallFile(steam + "/steamapps/libraryfolders.vdf", &vdf)) {
        for (const std::string& path : LibraryPaths(vdf)) addLibrary(path);
      }
    }
    for (const std::string& library : libraries) {
      const std::string compatData = host::ResolvedFolder(library + "/steamapps/compatdata");
      if (compatData.empty()) continue;
      for (const std::string& appId : host::EntryNames(compatData, S_IFDIR)) {
        const std::string prefix = compatData + "/" + appId + "/pfx";
        if (!IsRealFolder(prefix) || seen_.contains(prefix)) continue;
        AddResolvedPrefix(PlaceKind::kSteam, Titled("Steam", GameName(libraries, appId)), prefix);
      }
    }
  }

  void AddLutrisGames() {
    for (const char* games : kLutrisGameFolders) {
      const std::string folder = sources_.home + games;
      for (const std::string& file : host::EntryNames(folder, S_IFREG)) {
        std::string yaml;
        if (!file.ends_with(".yml") || !host::ReadSmallFile(folder + "/" + file, &yaml)) continue;
        std::string prefix = YamlValue(yaml, "prefix", true);
        if (prefix.starts_with("~/")) prefix = sources_.home + prefix.substr(1);
        if (prefix.starts_with('/')) {
          AddPrefix(PlaceKind::kLutris, Titled("Lutris", LutrisGameName(yaml, file)), prefix);
        }
      }
    }
  }

  void AddWindowsPartitions() {
    size_t start = 0;
    while (start < sources_.mountTable.size()) {
      size_t end = sources_.mountTable.find('\n', start);
      if (end == std::string::npos) end = sources_.mountTable.size();
      AddMount(sources_.mountTable.substr(start, end - start));
      start = end + 1;
    }
  }

  std::vector<Place> Sorted() {
    std::stable_sort(places_.begin(), places_.end(), [](const Place& a, const Place& b) {
      return std::tie(a.kind, a.name, a.hostPath) < std::tie(b.kind, b.name, b.hostPath);
    });
    return std::move(places_);
  }

 private:
  // One line of the mount table: device, mount point, file system type, ...
  void AddMount(const std::string& line) {
    const size_t pointStart = line.find(' ');
    const size_t typeStart = pointStart == std::string::npos ? pointStart : line.find(' ', pointStart + 1);
    if (typeStart == std::string::npos) return;
    const std::string type = line.substr(typeStart + 1, line.find(' ', typeStart + 1) - typeStart - 1);
    if (std::none_of(std::begin(kWindowsFileSystems), std::end(kWindowsFileSystems),
                     [&](const char* known) { return type == known; })) {
      return;
    }
    const std::string root = host::ResolvedFolder(MountField(line.substr(pointStart + 1, typeStart - pointStart - 1)));
    std::string users;
    if (!IsWindowsRoot(root, &users)) return;
    for (const std::string& profile : host::EntryNames(users, S_IFDIR)) {
      if (IsSharedProfile(profile) || !names::IsProfileName(profile)) continue;
      Keep({PlaceKind::kWindows, Titled("Windows", profile), root, {{'C', root}}, profile});
    }
  }

  // `root` is resolved: none of its components is a link.
  void AddResolvedPrefix(PlaceKind kind, const std::string& name, const std::string& root) {
    Place place;
    if (!seen_.contains(root) && PrefixPlace(kind, name, root, sources_, &place)) Keep(std::move(place));
  }

  void Keep(Place place) {
    // A partition is one place per profile; a prefix is one place.
    std::string key = place.hostPath;
    if (place.kind == PlaceKind::kWindows) key += '\n' + place.userName;
    if (seen_.insert(std::move(key)).second) places_.push_back(std::move(place));
  }

  const PlaceSources& sources_;
  std::set<std::string> seen_;
  std::vector<Place> places_;
};

}  // namespace

PlaceSources PlaceSources::FromSystem() {
  PlaceSources sources;
  const std::string home = Env("HOME");
  sources.home = host::ResolvedFolder(home);
  if (sources.home.empty()) sources.home = home;
  sources.winePrefix = Env("WINEPREFIX");
  sources.wineUserName = Env("WINEUSERNAME");
  sources.loginName = host::LoginName();
  host::ReadSmallFile("/proc/self/mounts", &sources.mountTable);
  return sources;
}

std::vector<Place> DiscoverPlaces(const PlaceSources& sources) {
  Finder finder(sources);
  if (!sources.winePrefix.empty()) finder.AddPrefix(PlaceKind::kWinePrefix, "WINEPREFIX", sources.winePrefix);
  if (!sources.home.empty()) {
    finder.AddPrefix(PlaceKind::kWine, "Wine", sources.home + "/.wine");
    finder.AddSteam();
    finder.AddLutrisGames();
    for (const PrefixFolder& folder : kPrefixFolders) {
      finder.AddPrefixesIn(folder.kind, folder.label, sources.home + folder.path);
    }
  }
  finder.AddWindowsPartitions();
  return finder.Sorted();
}

bool PlaceAt(const std::string& folder, const PlaceSources& sources, Place* place) {
  const std::string root = host::ResolvedFolder(folder);
  if (PrefixPlace(PlaceKind::kFolder, LastComponent(root), root, sources, place)) return true;
  std::string users;
  if (!IsWindowsRoot(root, &users)) return false;
  *place = {PlaceKind::kFolder, LastComponent(root), root, {{'C', root}}, UserOf(root, sources)};
  return true;
}

std::string PlaceKindWord(PlaceKind kind) {
  switch (kind) {
    case PlaceKind::kWinePrefix: return "wineprefix";
    case PlaceKind::kWine: return "wine";
    case PlaceKind::kWinePrefixes: return "wineprefixes";
    case PlaceKind::kSteam: return "steam";
    case PlaceKind::kLutris: return "lutris";
    case PlaceKind::kBottles: return "bottles";
    case PlaceKind::kDeepinWine: return "deepin-wine";
    case PlaceKind::kCrossOver: return "crossover";
    case PlaceKind::kPlayOnLinux: return "playonlinux";
    case PlaceKind::kWindows: return "windows";
    case PlaceKind::kFolder: return "folder";
  }
  return {};
}

std::string PlaceLine(const Place& place) {
  return PlaceKindWord(place.kind) + "\t" + place.name + "\t" + place.hostPath + "\t" + place.userName;
}

std::string HomeShortPath(const std::string& path, const std::string& home) {
  if (home.empty() || home == "/" || !IsInside(path, home)) return path;
  return "~" + path.substr(home.size());
}

std::unique_ptr<Platform> Platform::FromPlace(const Place& place) {
  return std::make_unique<PosixPlatform>(place.drives, place.userName);
}

}  // namespace qm
