// The leftovers of leftovers.h on Linux: what Steam's files say about its
// games, where the leftovers lie, and the host side that measures, removes
// and keeps saves aside.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/leftovers.h"
#include "platform/places.h"

namespace qm {

// Every Steam root (native, ~/.steam, Flatpak, Snap) below `home` that
// exists, resolved, each once.
std::vector<std::string> SteamRoots(const std::string& home);

// What Steam's files below `home` say: the libraries of every root and every
// libraryfolders.vdf, the installed games (manifests) with their names, the
// non-Steam games of every shortcuts.vdf, and names from every localconfig.vdf
// and Steam's desktop entries. A listed library that cannot be reached or
// read, or a list or manifest that cannot be read whole, makes it unsure.
SteamCatalog SurveySteam(const std::string& home);

// Everything left over below `home`, judged against `catalog`, and in the
// download caches of Wine and winetricks below `cacheHome` (empty: ~/.cache);
// `tmpRoot` is where running wineservers keep their locks ("/tmp" but for
// tests).
LeftoverFindings FindLeftovers(const std::string& home, const SteamCatalog& catalog,
                               const std::string& tmpRoot, const StopCheck& stop = {},
                               const std::string& cacheHome = {});

// Whether `home` or `cacheHome` (empty: ~/.cache) holds anything the
// leftovers place looks at.
bool HasLeftoverSources(const std::string& home, const std::string& cacheHome = {});

// The host side over `home` and `cacheHome` (empty: ~/.cache), keeping saves
// below `dataHome`/quillmoder/kept-saves.
std::unique_ptr<LeftoverHost> MakeLeftoverHost(const std::string& home, const std::string& dataHome,
                                               const std::string& tmpRoot = "/tmp",
                                               const std::string& cacheHome = {});
// The platform of the leftovers place over `home` and `cacheHome` (empty:
// ~/.cache): no drives, and the host side keeping saves below $XDG_DATA_HOME
// (else ~/.local/share).
std::unique_ptr<Platform> LeftoverPlatformAt(const std::string& home, const std::string& cacheHome = {});

}  // namespace qm
