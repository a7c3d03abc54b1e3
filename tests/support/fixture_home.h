// A home folder in a fresh temporary folder holding one place of every kind
// discovery knows, with the odd cases around them: a Steam library on a
// second path, a Flatpak Steam with a broken libraryfolders.vdf, a Proton
// prefix whose only profile is "steamuser", a prefix without dosdevices,
// folders that are no prefix, links out of places, and a mount table naming a
// Windows partition stand-in. Removed with all its contents when it goes.
#pragma once

#include <string>
#include <vector>

#include "platform/places.h"

namespace qm::testing {

class FixtureHome {
 public:
  FixtureHome();
  ~FixtureHome();
  FixtureHome(const FixtureHome&) = delete;
  FixtureHome& operator=(const FixtureHome&) = delete;

  // The temporary folder; the home folder is Root() + "/home".
  const std::string& Root() const { return root_; }
  std::string Home() const { return root_ + "/home"; }
  // What discovery reads: this home, $WINEPREFIX at Root() + "/custom", the
  // login name "alice" and the fixture mount table.
  PlaceSources Sources() const;

  // The Steam library in the home folder, and the Proton prefix of "Portal 2"
  // (app 620) in it.
  std::string SteamLibrary() const { return Home() + "/.local/share/Steam"; }
  std::string PortalPrefix() const { return SteamLibrary() + "/steamapps/compatdata/620/pfx"; }

 private:
  std::string root_;
};

// A prefix at the host folder: drive_c with users/<profile> for each profile
// and, unless `withDosdevices` is false, dosdevices with c: (to drive_c) and
// z: (to the file system root), as Wine makes them.
void MakeHostPrefix(const std::string& folder, const std::vector<std::string>& profiles,
                    bool withDosdevices = true);
// Games `first` to `first + count - 1` in a Steam library: each a Proton
// prefix with the profile "steamuser" and a manifest naming it "Game <id>".
void AddSteamGames(const std::string& library, int first, int count);

}  // namespace qm::testing
