// Windows junk that lies beside the prefixes rather than in them: the Proton
// prefixes and shader caches of Steam games that are no longer installed,
// Lutris prefixes no game names any more, and the download caches of Wine and
// winetricks. Finding them is conservative: a folder is a leftover only when
// everything Steam says about its games could be read and none of it claims
// the folder, and never while Wine runs in it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qm {

// What Steam on this machine says about its games, gathered from every Steam
// root (native, ~/.steam, Flatpak, Snap) and every library they list.
struct SteamCatalog {
  std::vector<std::string> libraries;       // resolved library folders, each once
  std::set<uint32_t> installed;             // ids with an appmanifest in some library
  std::set<uint32_t> shortcuts;             // ids of non-Steam games (shortcuts.vdf)
  std::map<uint32_t, std::string> names;    // game names Steam's texts give
  std::string unsure;                       // why no game can be called uninstalled; empty
                                            // when every library and list was read
};

enum class SteamFolderVerdict {
  kLeftover,   // the game is gone: the folder may go
  kNotAGame,   // not all digits, "0", or an id of 2^31 and more (non-Steam games)
  kShortcut,   // a non-Steam game's id from shortcuts.vdf
  kInstalled,  // some library holds its manifest
  kUnsure,     // some library or list could not be read: nothing is a leftover
  kRunning,    // Wine runs in its prefix
};

// The Steam app id a compatdata or shadercache folder is named by; false for
// a name that is not all digits, for "0" and for ids of 2^31 and more.
bool SteamAppId(const std::string& folderName, uint32_t* id);

// Whether the folder `compatdata/<folderName>` or `shadercache/<folderName>`
// is a leftover. `running` is asked last, only of a folder that would be one.
SteamFolderVerdict JudgeSteamFolder(const std::string& folderName, const SteamCatalog& catalog,
                                    const std::function<bool()>& running);

// The game's name as Steam still knows it, else "AppID <id>".
std::string SteamGameTitle(const SteamCatalog& catalog, uint32_t id);

// The ids of the non-Steam games in a binary shortcuts.vdf ("appid" values,
// read as unsigned). False when the file is malformed; `ids` then holds those
// read before the fault.
bool ShortcutIds(const std::string& binaryVdf, std::set<uint32_t>* ids);
// Game names a localconfig.vdf gives: "name" in a block named by an app id.
void LocalConfigNames(const std::string& vdf, std::map<uint32_t, std::string>* names);
// The game a desktop entry Steam made starts ("steam://rungameid/<id>") and
// its name; false for any other entry.
bool DesktopEntryGame(const std::string& entry, uint32_t* id, std::string* name);

// The installers in Wine's download cache (wine-gecko-<version>-<arch>.msi,
// wine-mono-<version>-<arch>.msi or .tar.xz) of versions older than the
// newest of their kind; other names are never picked.
std::vector<std::string> OutdatedWineInstallers(const std::vector<std::string>& fileNames);

// One leftover found.
struct Leftover {
  enum class Kind {
    kSteamPrefix,      // compatdata/<id>: the whole folder goes, its saves kept
    kShaderCache,      // shadercache/<id>
    kLutrisPrefix,     // a prefix below ~/Games that no Lutris game names
    kWineInstaller,    // an outdated Gecko or Mono installer in ~/.cache/wine
    kWinetricksCache,  // ~/.cache/winetricks
  };
  Kind kind = Kind::kSteamPrefix;
  uint32_t appId = 0;
  std::string name;   // the game's or the folder's
  std::string path;   // the host path that goes
  std::string saves;  // kSteamPrefix: the user folder kept aside, when there is one
  bool ticked = true; // whether the row is ticked at first
  // The Wine prefix it belongs to (a game's for its shader cache): nothing of
  // it goes while Wine runs there. Empty for the download caches.
  std::string winePrefix = {};
};

struct LeftoverFindings {
  std::vector<Leftover> items;
  std::string unsure;  // why Steam folders were not judged; empty when they were
};

// The host side of the leftovers place: finding, measuring and removing host
// folders outside any drive, and keeping saves aside.
class LeftoverHost {
 public:
  virtual ~LeftoverHost() = default;
  // Everything left over, in a stable order.
  virtual LeftoverFindings Find(const StopCheck& stop) = 0;
  // Bytes of the regular files at or below the host path, links not followed,
  // mounted folders not entered. `seen` (when given) receives what stands
  // there for a later Remove: a folder, or a file or link, with its identity;
  // kNone only when nothing does, and a folder of unknown identity (which no
  // removal takes) when it cannot be looked at. `count` (when given) receives
  // the files and links a Remove would delete (`names`; it keeps nothing).
  virtual int64_t Measure(const std::string& path, const StopCheck& stop, FoundItem* seen = nullptr,
                          FolderCount* count = nullptr) = 0;
  // Removes the file or the folder tree at the item's host path: the folder is
  // emptied by the guarded walk (never following a link, never entering a
  // mount) and then removed. Only while it is still what the item expects
  // (its kind and identity; a path alone takes whatever stands there), else
  // it stays with kChanged; a vanished item is nothing to remove.
  virtual Removal Remove(const FoundItem& item, const RemovalProgress& progress, const StopCheck& stop) = 0;
  // Moves the folder `saves`, which lies inside the folder `leftover`, to
  // `KeptSavesFolder()/<label>/` (a fresh name when that is taken): a rename
  // on the same file system, else a copy checked file by file before the
  // original goes. Both must still be what the scan saw, else kChanged and
  // nothing moves. kNone when they were moved (`keptAt` says where) or when
  // the leftover has gone, with nothing left to keep; any other reason leaves
  // `saves` untouched or restored.
  virtual StayReason KeepSaves(const FoundItem& leftover, const FoundItem& saves, const std::string& label,
                               std::string* keptAt) = 0;
  // True when Wine runs in the prefix folder (wine_server.h).
  virtual bool WineRunning(const std::string& prefix) = 0;
  // $XDG_DATA_HOME/quillmoder/kept-saves.
  virtual std::string KeptSavesFolder() = 0;
  // The host path as texts show it: the home folder as "~".
  virtual std::string Shown(const std::string& path) = 0;
};

}  // namespace qm
