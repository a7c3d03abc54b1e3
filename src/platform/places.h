// The Windows worlds a Linux user has: Wine prefixes made by hand, by Steam
// for each game, by Lutris, Bottles, deepin-wine, CrossOver and PlayOnLinux,
// and Windows partitions mounted for dual boot. Each is a place the program
// can clean, with the drive map and the user name to clean it with.
//
// A prefix is a folder holding `dosdevices/` or `drive_c/`; its C: drive is
// `dosdevices/c:`, or `drive_c` when there is no such entry. Discovery only
// reads, and never follows a link out of a place: a drive letter or a profile
// folder that leads outside its place is not used, and a place without a C:
// drive inside it is none.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace qm {

enum class PlaceKind {
  kWinePrefix,    // $WINEPREFIX
  kWine,          // ~/.wine
  kWinePrefixes,  // ~/.local/share/wineprefixes/*
  kSteam,         // steamapps/compatdata/<appid>/pfx in a Steam library
  kLutris,
  kBottles,
  kDeepinWine,
  kCrossOver,
  kPlayOnLinux,
  kWindows,       // a mounted Windows partition, one place per profile
  kLeftovers,     // what uninstalled games and Wine leave beside the prefixes
  kFolder,        // a folder the user named
};

struct Place {
  PlaceKind kind = PlaceKind::kFolder;
  std::string name = {};       // readable, such as "Steam：Portal 2"
  std::string hostPath = {};   // the prefix folder, or the partition's mount point
  DriveMap drives = {};        // holds C: at least
  std::string userName = {};   // the profile below C:\users\ that the rules clean
  bool uninstalled = false;    // a Steam prefix whose game is gone: listed after the others
  std::string cacheHome = {};  // the leftovers place's $XDG_CACHE_HOME; empty for ~/.cache
};

// The name of the leftovers place.
inline constexpr char kLeftoversPlaceName[] = "游戏与 Wine 残留";

// What discovery reads. FromSystem() takes them from this process ($HOME,
// $XDG_CACHE_HOME, $WINEPREFIX, $WINEUSERNAME, the login name,
// /proc/self/mounts); tests give a fixture home and mount table.
struct PlaceSources {
  std::string home;
  std::string cacheHome;     // $XDG_CACHE_HOME when an absolute path; empty for ~/.cache
  std::string winePrefix;    // empty when unset
  std::string wineUserName;  // empty when unset
  std::string loginName;
  std::string mountTable;    // in the format of /proc/self/mounts
  static PlaceSources FromSystem();
};

// Every place found, each folder once: $WINEPREFIX first, then ~/.wine, then
// the others by kind and, within a kind, by name (uninstalled games' prefixes,
// named "（已卸载）", after the rest of Steam's); the leftovers place, which
// has no drives, when the home folder holds anything it looks at.
std::vector<Place> DiscoverPlaces(const PlaceSources& sources);

// The leftovers place of the home folder (leftovers.h); false when the home
// holds nothing it looks at (no Steam, ~/Games, Wine or winetricks cache).
bool LeftoversPlace(const PlaceSources& sources, Place* place);

// The place at a folder the user named: a prefix, or the root of a Windows
// partition (its profile chosen like a prefix's user). False when the folder
// is neither.
bool PlaceAt(const std::string& folder, const PlaceSources& sources, Place* place);

// The kind as one lower-case word: "wineprefix", "wine", "steam", ...
std::string PlaceKindWord(PlaceKind kind);
// One line of the place list: kind, name, path and user, separated by tabs.
std::string PlaceLine(const Place& place);
// The path with the home folder written as "~".
std::string HomeShortPath(const std::string& path, const std::string& home);

}  // namespace qm
