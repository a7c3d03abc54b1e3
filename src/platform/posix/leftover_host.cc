#include "platform/posix/leftover_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/place_texts.h"
#include "platform/posix/folder_walk.h"
#include "platform/posix/host_files.h"
#include "platform/posix/path_resolver.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/unique_fd.h"
#include "platform/wine_server.h"

namespace qm {

namespace {

namespace fs = std::filesystem;

// Where Steam keeps its own library below the home folder: native (and its
// ~/.steam links), Flatpak and Snap.
constexpr const char* kSteamRoots[] = {
    "/.steam/steam",
    "/.steam/root",
    "/.local/share/Steam",
    "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
    "/.var/app/com.valvesoftware.Steam/data/Steam",
    "/.var/app/com.valvesoftware.Steam/.steam/steam",
    "/snap/steam/common/.local/share/Steam",
    "/snap/steam/common/.steam/steam",
};

// Where Lutris keeps one file per game, by its version, and its prefixes.
constexpr const char* kLutrisGameFolders[] = {"/.config/lutris/games", "/.local/share/lutris/games"};
constexpr const char kLutrisPrefixes[] = "/Games";

// Where Steam puts the desktop entries of the games it was asked to.
constexpr const char* kDesktopEntryFolders[] = {"/.local/share/applications", "/Desktop"};

// Below $XDG_CACHE_HOME, else ~/.cache.
constexpr const char kWineCache[] = "/wine";
constexpr const char kWinetricksCache[] = "/winetricks";

constexpr size_t kCompareBlock = 1 << 16;

bool HasEntry(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsRealFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void AddOnce(std::vector<std::string>* list, std::string item) {
  if (!item.empty() && std::find(list->begin(), list->end(), item) == list->end()) {
    list->push_back(std::move(item));
  }
}

// The id of a file named appmanifest_<id>.acf; false for any other name.
bool ManifestId(const std::string& file, uint32_t* id) {
  constexpr std::string_view lead = "appmanifest_", tail = ".acf";
  if (!file.starts_with(lead) || !file.ends_with(tail) || file.size() <= lead.size() + tail.size()) {
    return false;
  }
  const std::string digits = file.substr(lead.size(), file.size() - lead.size() - tail.size());
  if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const uint64_t value = std::stoull(digits);
  if (value > UINT32_MAX) return false;
  *id = static_cast<uint32_t>(value);
  return true;
}

// The names of the entries of a folder, or false when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(dir);
  std::sort(names->begin(), names->end());
  return true;
}

// The manifests of one library: installed ids and names. Unsure when its
// steamapps folder or a manifest cannot be read.
void ReadLibrary(const std::string& library, bool isRoot, SteamCatalog* catalog) {
  const std::string steamapps = library + "/steamapps";
  std::vector<std::string> files;
  if (!ListFolder(steamapps, &files)) {
    // A fresh Steam root may lack the folder; a listed library without it may
    // be an empty mount point whose card is out.
    if ((!isRoot || errno != ENOENT) && catalog->unsure.empty()) {
      catalog->unsure = "无法读取 Steam 库 " + library;
    }
    return;
  }
  for (const std::string& file : files) {
    uint32_t id = 0;
    if (!ManifestId(file, &id)) continue;
    catalog->installed.insert(id);
    std::string acf;
    std::vector<place_texts::KeyValue> pairs;
    if (!host::ReadSmallFile(steamapps + "/" + file, &acf) || !place_texts::ReadKeyValues(acf, &pairs)) {
      if (catalog->unsure.empty()) catalog->unsure = "无法读取 " + steamapps + "/" + file;
      continue;
    }
    const std::string name = place_texts::SteamGameName(acf);
    if (!name.empty()) catalog->names.insert_or_assign(id, name);
  }
}

// The lists of one Steam root: its libraryfolders.vdf and every user's
// shortcuts.vdf and localconfig.vdf.
void ReadRoot(const std::string& steam, SteamCatalog* catalog) {
  AddOnce(&catalog->libraries, steam);
  const std::string listPath = steam + "/steamapps/libraryfolders.vdf";
  if (HasEntry(listPath)) {
    std::string vdf;
    std::vector<place_texts::KeyValue> pairs;
    if (!host::ReadSmallFile(listPath, &vdf) || !place_texts::ReadKeyValues(vdf, &pairs)) {
      if (catalog->unsure.empty()) catalog->unsure = "无法读取 " + listPath;
    }
    for (const std::string& path : place_texts::SteamLibraryPaths(vdf)) {
      std::string library = host::ResolvedFolder(path);
      // An unmounted card or a gone disk may hold the game.
      if (library.empty() && catalog->unsure.empty()) catalog->unsure = "Steam 库 " + path + " 无法访问";
      AddOnce(&catalog->libraries, std::move(library));
    }
  }
  for (const std::string& user : host::EntryNames(steam + "/userdata", S_IFDIR)) {
    const std::string config = steam + "/userdata/" + user + "/config";
    const std::string shortcutsPath = config + "/shortcuts.vdf";
    std::string data;
    if (HasEntry(shortcutsPath) &&
        (!host::ReadSmallFile(shortcutsPath, &data) || !ShortcutIds(data, &catalog->shortcuts))) {
      if (catalog->unsure.empty()) catalog->unsure = "无法读取 " + shortcutsPath;
    }
    std::string localConfig;
    if (host::ReadSmallFile(config + "/localconfig.vdf", &localConfig)) {
      LocalConfigNames(localConfig, &catalog->names);
    }
  }
}

// The resolved prefixes Lutris's game files name; false when one of them
// cannot be read (it may name any prefix) or Lutris keeps no games here.
bool LutrisPrefixes(const std::string& home, std::set<std::string>* prefixes) {
  bool found = false;
  for (const char* games : kLutrisGameFolders) {
    const std::string folder = home + games;
    if (!IsRealFolder(folder)) continue;
    found = true;
    for (const std::string& file : host::EntryNames(folder, S_IFREG)) {
      std::string yaml;
      if (!file.ends_with(".yml")) continue;
      if (!host::ReadSmallFile(folder + "/" + file, &yaml)) return false;
      const std::string prefix = place_texts::LutrisPrefix(yaml, home);
      if (!prefix.empty()) prefixes->insert(host::ResolvedFolder(prefix));
    }
  }
  return found;
}

std::string CacheFolder(const std::string& home, const std::string& cacheHome) {
  return cacheHome.empty() ? home + "/.cache" : cacheHome;
}

std::string ParentOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == 0 ? "/" : path.substr(0, cut);
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Whether the two files hold the same bytes.
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
  if (!left || !right) return false;
  std::string x(kCompareBlock, '\0'), y(kCompareBlock, '\0');
  for (;;) {
    left.read(x.data(), x.size());
    right.read(y.data(), y.size());
    if (left.gcount() != right.gcount() || x.compare(0, left.gcount(), y, 0, right.gcount()) != 0) {
      return false;
    }
    if (left.gcount() == 0 || (!left && !right)) return left.eof() && right.eof();
  }
}

// Copies the folder tree `from` to the new folder `to`, links as links, and
// checks every file's bytes against its original. False at the first fault.
bool CopyChecked(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::create_directory(to, error)) return false;
  fs::recursive_directory_iterator walk(from, fs::directory_options::none, error);
  if (error) return false;
  for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
    if (error) return false;
    const fs::path source = walk->path();
    const fs::path target = to / fs::relative(source, from, error);
    if (error) return false;
    const fs::file_status status = walk->symlink_status(error);
    if (error) return false;
    if (fs::is_symlink(status)) {
      fs::copy_symlink(source, target, error);
    } else if (fs::is_directory(status)) {
      fs::create_directory(target, error);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(source, target, error);
      if (!error && !SameBytes(source, target)) return false;
    }
    if (error) return false;
  }
  return true;
}

// Opens the folder holding the host path and looks at the entry there, links
// not followed: 0, or the errno of the call that failed.
int LookAt(const std::string& path, UniqueFd* parent, struct stat* info) {
  *info = {};
  *parent = UniqueFd(open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!parent->valid()) return errno;
  return fstatat(parent->get(), NameOf(path).c_str(), info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// What stands at the host path, from LookAt: kNone only when it is missing; an
// entry that cannot be looked at is a folder of unknown identity.
FoundItem Seen(const std::string& path, int error, const struct stat& info) {
  if (error == ENOENT) return {path, EntryKind::kNone};
  if (error != 0) return {path, EntryKind::kFolder};
  return {path, S_ISDIR(info.st_mode) ? EntryKind::kFolder : EntryKind::kFile, {info.st_dev, info.st_ino}};
}

// Whether the entry is what the item expects: anything for a path alone, else
// its kind and identity (an unknown identity never matches).
bool Matches(const FoundItem& item, const struct stat& info) {
  if (item.kind == EntryKind::kAny) return true;
  const EntryKind kind = S_ISDIR(info.st_mode) ? EntryKind::kFolder : EntryKind::kFile;
  return item.kind == kind && item.id.Known() && item.id == EntryId{info.st_dev, info.st_ino};
}
bool Matches(const FoundItem& item, const FolderId& folder) {
  if (item.kind == EntryKind::kAny) return true;
  return item.kind == EntryKind::kFolder && item.id.Known() && item.id == EntryId{folder.device, folder.inode};
}

class PosixLeftoverHost final : public LeftoverHost {
 public:
  PosixLeftoverHost(std::string home, std::string dataHome, std::string tmpRoot, std::string cacheHome)
      : home_(std::move(home)),
        dataHome_(std::move(dataHome)),
        tmpRoot_(std::move(tmpRoot)),
        cacheHome_(std::move(cacheHome)) {}

  LeftoverFindings Find(const StopCheck& stop) override {
    return FindLeftovers(home_, SurveySteam(home_), tmpRoot_, stop, cacheHome_);
  }

  int64_t Measure(const std::string& path, const StopCheck& stop, FoundItem* seen, FolderCount* count) override {
    UniqueFd parent;
    struct stat info;
    const int error = LookAt(path, &parent, &info);
    if (seen) *seen = Seen(path, error, info);
    if (count) *count = {};
    if (error != 0) return 0;
    if (!S_ISDIR(info.st_mode)) {
      if (count) count->names = 1;
      return S_ISREG(info.st_mode) ? info.st_size : 0;
    }
    FolderId parentId;
    if (!IdentifyFolder(parent.get(), &parentId)) return 0;
    UniqueFd folder = OpenSubfolder(parent.get(), parentId, NameOf(path).c_str(), roots_);
    return folder.valid() ? SumFolder(std::move(folder), roots_, stop, true, count) : 0;
  }

  Removal Remove(const FoundItem& item, const RemovalProgress& progress, const StopCheck& stop) override {
    Removal removal;
    if (item.kind == EntryKind::kNone) return removal;
    UniqueFd parent;
    struct stat info;
    const int error = LookAt(item.path, &parent, &info);
    if (error != 0) {
      removal.reason = WhyUnreachable(error);
      return removal;
    }
    if (!Matches(item, info)) {
      removal.reason = StayReason::kChanged;
      return removal;
    }
    const std::string name = NameOf(item.path);
    if (!S_ISDIR(info.st_mode)) {  // a file or a link goes as itself; flag 0 never removes a folder
      if (unlinkat(parent.get(), name.c_str(), 0) != 0) {
        if (errno != ENOENT) removal.reason = ReasonOf(errno);
      } else if (S_ISREG(info.st_mode) && info.st_nlink == 1) {  // another name keeps the bytes
        removal.bytesRemoved = info.st_size;
        if (progress) progress(removal.bytesRemoved);
      }
      return removal;
    }
    FolderId parentId, id;
    StayReason why = StayReason::kOther;
    UniqueFd folder;
    if (IdentifyFolder(parent.get(), &parentId)) {
      folder = OpenSubfolder(parent.get(), parentId, name.c_str(), roots_, &why, &id);
    }
    // The folder opened is the one looked at: nothing was swapped in between.
    if (folder.valid() && !Matches(item, id)) why = StayReason::kChanged;
    if (!folder.valid() || why == StayReason::kChanged) {
      removal.reason = why;
      return removal;
    }
    const EmptyRules everything{.keepDotNames = false, .keepReadOnly = false, .anyName = true};
    removal = RemoveContents(std::move(folder), everything, roots_, progress, stop);
    if (removal.AllGone() && unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      removal.reason = ReasonOf(errno);
    }
    return removal;
  }

  StayReason KeepSaves(const FoundItem& leftover, const FoundItem& saves, const std::string& label,
                       std::string* keptAt) override {
    UniqueFd parent;
    struct stat info;
    int error = LookAt(leftover.path, &parent, &info);
    if (error == ENOENT) return StayReason::kNone;  // gone, and its saves with it
    if (error != 0) return WhyUnreachable(error);
    if (!Matches(leftover, info)) return StayReason::kChanged;
    // Missing saves are no longer what the scan saw either: the user may have
    // moved them, and the leftover stays until a new scan.
    error = LookAt(saves.path, &parent, &info);
    if (error != 0 && error != ENOENT) return WhyUnreachable(error);
    if (error != 0 || !S_ISDIR(info.st_mode) || !Matches(saves, info)) return StayReason::kChanged;

    std::error_code fault;
    const fs::path base = KeptSavesFolder();
    fs::create_directories(base, fault);
    if (fault) return StayReason::kOther;
    std::string name = label;
    std::replace(name.begin(), name.end(), '/', '_');
    fs::path target = base / name;
    for (int n = 2; HasEntry(target) && n < 1000; ++n) target = base / (name + " (" + std::to_string(n) + ")");
    if (HasEntry(target)) return StayReason::kOther;
    *keptAt = target.string();
    if (renameat(parent.get(), NameOf(saves.path).c_str(), AT_FDCWD, target.c_str()) == 0) {
      return StayReason::kNone;
    }
    if (errno != EXDEV) return ReasonOf(errno);
    // Another file system: a checked copy, and the original goes only then.
    if (!CopyChecked(saves.path, target)) {
      Remove(target.string(), {}, {});
      return StayReason::kOther;
    }
    Remove(saves, {}, {});
    return StayReason::kNone;
  }

  bool WineRunning(const std::string& prefix) override { return WineServerRunning(prefix, tmpRoot_); }
  std::string KeptSavesFolder() override { return dataHome_ + "/quillmoder/kept-saves"; }
  std::string Shown(const std::string& path) override { return HomeShortPath(path, home_); }

 private:
  const std::string home_;
  const std::string dataHome_;
  const std::string tmpRoot_;
  const std::string cacheHome_;
  const DriveRoots roots_;  // none: these walks are outside any drive
};

// The platform of the leftovers place: no drives, and the host side.
class LeftoverPlatform final : public PosixPlatform {
 public:
  explicit LeftoverPlatform(std::unique_ptr<LeftoverHost> host) : PosixPlatform({}), host_(std::move(host)) {}
  LeftoverHost* Leftovers() override { return host_.get(); }

 private:
  std::unique_ptr<LeftoverHost> host_;
};

std::string DataHome(const std::string& home) {
  const char* data = std::getenv("XDG_DATA_HOME");
  return data && data[0] == '/' ? std::string(data) : home + "/.local/share";
}

}  // namespace

std::vector<std::string> SteamRoots(const std::string& home) {
  std::vector<std::string> roots;
  if (home.empty()) return roots;
  for (const char* root : kSteamRoots) AddOnce(&roots, host::ResolvedFolder(home + root));
  return roots;
}

SteamCatalog SurveySteam(const std::string& home) {
  SteamCatalog catalog;
  const std::vector<std::string> roots = SteamRoots(home);
  for (const std::string& steam : roots) ReadRoot(steam, &catalog);
  for (const std::string& library : catalog.libraries) {
    ReadLibrary(library, std::find(roots.begin(), roots.end(), library) != roots.end(), &catalog);
  }
  for (const char* folder : kDesktopEntryFolders) {
    for (const std::string& file : host::EntryNames(home + folder, S_IFREG)) {
      std::string entry, name;
      uint32_t id = 0;
      if (file.ends_with(".desktop") && host::ReadSmallFile(home + folder + "/" + file, &entry) &&
          DesktopEntryGame(entry, &id, &name)) {
        catalog.names.emplace(id, name);
      }
    }
  }
  return catalog;
}

LeftoverFindings FindLeftovers(const std::string& home, const SteamCatalog& catalog,
                               const std::string& tmpRoot, const StopCheck& stop,
                               const std::string& cacheHome) {
  LeftoverFindings findings;
  findings.unsure = catalog.unsure;
  for (const std::string& library : catalog.libraries) {
    const std::string compatData = library + "/steamapps/compatdata";
    for (const auto kind : {Leftover::Kind::kSteamPrefix, Leftover::Kind::kShaderCache}) {
      const std::string folder =
          kind == Leftover::Kind::kSteamPrefix ? compatData : library + "/steamapps/shadercache";
      for (const std::string& name : host::EntryNames(folder, S_IFDIR)) {
        if (stop && stop()) return findings;
        const std::string prefix = compatData + "/" + name + "/pfx";
        const auto running = [&] { return WineServerRunning(prefix, tmpRoot); };
        if (JudgeSteamFolder(name, catalog, running) != SteamFolderVerdict::kLeftover) continue;
        Leftover item{kind, 0, "", folder + "/" + name, "", true, prefix};
        SteamAppId(name, &item.appId);
        item.name = SteamGameTitle(catalog, item.appId);
        const std::string saves = prefix + "/drive_c/users/steamuser";
        if (kind == Leftover::Kind::kSteamPrefix && IsRealFolder(saves)) item.saves = saves;
        findings.items.push_back(std::move(item));
      }
    }
  }
  std::set<std::string> named;
  const std::string lutris = host::ResolvedFolder(home + kLutrisPrefixes);
  if (!lutris.empty() && LutrisPrefixes(home, &named)) {
    for (const std::string& name : host::EntryNames(lutris, S_IFDIR)) {
      const std::string prefix = lutris + "/" + name;
      if (!IsRegularFile(prefix + "/system.reg") || named.contains(prefix) ||
          WineServerRunning(prefix, tmpRoot)) {
        continue;
      }
      findings.items.push_back({Leftover::Kind::kLutrisPrefix, 0, name, prefix, "", false, prefix});
    }
  }
  const std::string cache = CacheFolder(home, cacheHome);
  const std::string wineCache = host::ResolvedFolder(cache + kWineCache);
  if (!wineCache.empty()) {
    for (const std::string& file : OutdatedWineInstallers(host::EntryNames(wineCache, S_IFREG))) {
      findings.items.push_back({Leftover::Kind::kWineInstaller, 0, file, wineCache + "/" + file, "", true});
    }
  }
  const std::string winetricks = host::ResolvedFolder(cache + kWinetricksCache);
  if (!winetricks.empty()) {
    findings.items.push_back({Leftover::Kind::kWinetricksCache, 0, "winetricks", winetricks, "", false});
  }
  return findings;
}

bool HasLeftoverSources(const std::string& home, const std::string& cacheHome) {
  if (home.empty()) return false;
  if (!SteamRoots(home).empty() || !host::ResolvedFolder(home + kLutrisPrefixes).empty()) return true;
  const std::string cache = CacheFolder(home, cacheHome);
  for (const char* folder : {kWineCache, kWinetricksCache}) {
    if (!host::ResolvedFolder(cache + folder).empty()) return true;
  }
  return false;
}

std::unique_ptr<LeftoverHost> MakeLeftoverHost(const std::string& home, const std::string& dataHome,
                                               const std::string& tmpRoot, const std::string& cacheHome) {
  return std::make_unique<PosixLeftoverHost>(home, dataHome, tmpRoot, cacheHome);
}

std::unique_ptr<Platform> LeftoverPlatformAt(const std::string& home, const std::string& cacheHome) {
  return std::make_unique<LeftoverPlatform>(MakeLeftoverHost(home, DataHome(home), "/tmp", cacheHome));
}

}  // namespace qm
