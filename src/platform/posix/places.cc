#include "platform/places.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

#include "platform/leftovers.h"
#include "platform/posix/host_files.h"
#include "platform/posix/leftover_host.h"
#include "platform/names.h"
#include "platform/place_texts.h"
#include "platform/posix/posix_platform.h"

namespace qm {

namespace {

// Profile folders that belong to no one user.
constexpr const char* kSharedProfiles[] = {"Public", "Default", "Default User", "All Users"};

// File systems a Windows partition is mounted with. No other mount is looked
// into, so a network mount that stopped answering cannot stall discovery.
constexpr const char* kWindowsFileSystems[] = {"ntfs", "ntfs3", "fuseblk", "ntfs-3g"};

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

bool HasEntry(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The drives of the prefix at the resolved folder `root` that lie inside it;
// C: is drive_c when dosdevices has no c: at all. A c: that leads out of the
// prefix leaves it without C:, not with a drive_c Wine does not use.
DriveMap PrefixDrives(const std::string& root) {
  DriveMap drives;
  for (const auto& [letter, target] : host::DosDevices(root)) {
    if (IsInside(target, root)) drives[letter] = target;
  }
  if (!HasEntry(root + "/dosdevices/c:") && !HasEntry(root + "/dosdevices/C:")) {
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
      const std::string prefix = resolved + "/" + name;
      std::string shown = name;
      // A bottle's own name, which its folder's may only approximate.
      std::string yaml;
      if (kind == PlaceKind::kBottles && host::ReadSmallFile(prefix + "/bottle.yml", &yaml)) {
        const std::string named = place_texts::BottleName(yaml);
        if (!named.empty()) shown = named;
      }
      AddResolvedPrefix(kind, Titled(label, shown), prefix);
    }
  }

  // Every Proton prefix in every Steam library, named by its game; those of
  // games no longer installed are marked and listed after the others.
  void AddSteam() {
    const SteamCatalog catalog = SurveySteam(sources_.home);
    for (const std::string& library : catalog.libraries) {
      const std::string compatData = host::ResolvedFolder(library + "/steamapps/compatdata");
      if (compatData.empty()) continue;
      for (const std::string& appId : host::EntryNames(compatData, S_IFDIR)) {
        const std::string prefix = compatData + "/" + appId + "/pfx";
        if (!IsRealFolder(prefix) || seen_.contains(prefix)) continue;
        uint32_t id = 0;
        std::string name = SteamAppId(appId, &id) ? SteamGameTitle(catalog, id) : appId;
        // The mark is a label: the look for a running wineserver, which reads
        // every process, is left to the leftovers place, before anything goes.
        const bool uninstalled = JudgeSteamFolder(appId, catalog, {}) == SteamFolderVerdict::kLeftover;
        if (uninstalled) name += "（已卸载）";
        AddResolvedPrefix(PlaceKind::kSteam, Titled("Steam", name), prefix, uninstalled);
      }
    }
  }

  void AddLutrisGames() {
    for (const char* games : kLutrisGameFolders) {
      const std::string folder = sources_.home + games;
      for (const std::string& file : host::EntryNames(folder, S_IFREG)) {
        std::string yaml;
        if (!file.ends_with(".yml") || !host::ReadSmallFile(folder + "/" + file, &yaml)) continue;
        const std::string prefix = place_texts::LutrisPrefix(yaml, sources_.home);
        if (!prefix.empty()) {
          AddPrefix(PlaceKind::kLutris, Titled("Lutris", place_texts::LutrisGameName(yaml, file)), prefix);
        }
      }
    }
  }

  void AddWindowsPartitions() {
    for (const place_texts::Mount& mount : place_texts::Mounts(sources_.mountTable)) {
      if (std::none_of(std::begin(kWindowsFileSystems), std::end(kWindowsFileSystems),
                       [&](const char* type) { return mount.type == type; })) {
        continue;
      }
      const std::string root = host::ResolvedFolder(mount.point);
      std::string users;
      if (!IsWindowsRoot(root, &users)) continue;
      for (const std::string& profile : host::EntryNames(users, S_IFDIR)) {
        if (IsSharedProfile(profile) || !names::IsProfileName(profile)) continue;
        Keep({PlaceKind::kWindows, Titled("Windows", profile), root, {{'C', root}}, profile});
      }
    }
  }

  void AddLeftovers() {
    Place place;
    if (LeftoversPlace(sources_, &place)) Keep(std::move(place));
  }

  std::vector<Place> Sorted() {
    std::stable_sort(places_.begin(), places_.end(), [](const Place& a, const Place& b) {
      if (a.kind != b.kind) return a.kind < b.kind;
      if (a.uninstalled != b.uninstalled) return b.uninstalled;
      if (a.name != b.name) return names::LessIgnoringCase(a.name, b.name);
      return a.hostPath < b.hostPath;
    });
    return std::move(places_);
  }

 private:
  // `root` is resolved: none of its components is a link.
  void AddResolvedPrefix(PlaceKind kind, const std::string& name, const std::string& root,
                         bool uninstalled = false) {
    Place place;
    if (seen_.contains(root) || !PrefixPlace(kind, name, root, sources_, &place)) return;
    place.uninstalled = uninstalled;
    Keep(std::move(place));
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
  const std::string cache = Env("XDG_CACHE_HOME");
  if (cache.starts_with('/')) sources.cacheHome = cache;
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
  finder.AddLeftovers();
  return finder.Sorted();
}

bool LeftoversPlace(const PlaceSources& sources, Place* place) {
  if (!HasLeftoverSources(sources.home, sources.cacheHome)) return false;
  *place = {PlaceKind::kLeftovers, kLeftoversPlaceName, sources.home, {}, ""};
  place->cacheHome = sources.cacheHome;
  return true;
}

bool PlaceAt(const std::string& folder, const PlaceSources& sources, Place* place) {
  const std::string root = host::ResolvedFolder(folder);
  if (PrefixPlace(PlaceKind::kFolder, LastComponent(root), root, sources, place)) return true;
  // Steam's compatdata/<appid> means the prefix inside it.
  if (!root.empty() && IsRealFolder(root + "/pfx") &&
      PrefixPlace(PlaceKind::kFolder, LastComponent(root), root + "/pfx", sources, place)) {
    return true;
  }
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
    case PlaceKind::kLeftovers: return "leftovers";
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
  if (place.kind == PlaceKind::kLeftovers) return LeftoverPlatformAt(place.hostPath, place.cacheHome);
  auto platform = std::make_unique<PosixPlatform>(place.drives, place.userName);
  RegStatus why = RegStatus::kOk;
  std::unique_ptr<Registry> registry = OpenRegistry(place, &why);
  const size_t slash = place.hostPath.find_last_of('/');
  const std::string name =
      !place.name.empty() ? place.name
                          : slash == std::string::npos ? place.hostPath : place.hostPath.substr(slash + 1);
  platform->SetRegistry(std::move(registry), why, RegistryLabelOf(PlaceKindWord(place.kind) + "-" + name));
  return platform;
}

}  // namespace qm
