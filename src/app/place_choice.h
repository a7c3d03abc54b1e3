// The places the main window offers: those found on this machine, the one
// chosen at start first, and how the program reaches the files of the place
// the user picks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/places.h"
#include "platform/platform.h"
#include "scan/app_state.h"

namespace qm {

struct PlaceChoice {
  std::vector<Place> places;  // in the drop-down's order; the first is chosen at first
  PlaceSources sources;       // for a folder the user picks, and the home shown as "~"
  // How many places at the front the command line named (--prefix): the
  // window starts with them, every one at once when there are several,
  // whatever place was remembered.
  size_t named = 0;
  // The platform over a place; tests give one they can watch.
  std::function<std::unique_ptr<Platform>(const Place&)> openPlatform = &Platform::FromPlace;
};

// The places a scan visits with the platforms over them, which it owns. Each
// is named after its place when there are several, and nameless when it is
// the only one; the leftovers place has no HostPath, as no Wine runs there.
class OpenedPlaces {
 public:
  using Opener = std::function<std::unique_ptr<Platform>(const Place&)>;
  explicit OpenedPlaces(const std::vector<Place>& places, const Opener& open = &Platform::FromPlace);
  OpenedPlaces(const OpenedPlaces&) = delete;
  OpenedPlaces& operator=(const OpenedPlaces&) = delete;

  const std::vector<ScanPlace>& List() const { return list_; }

 private:
  std::vector<std::unique_ptr<Platform>> platforms_;
  std::vector<ScanPlace> list_;
};

// The places of this machine. With `prefix` (the folder given with --prefix)
// not empty, the place at that folder comes first, as the one named; false,
// with the message for the user, when that folder is no place.
bool FindPlaces(const std::string& prefix, PlaceChoice* choice, std::string* message);

// Puts the place first: the listed place at the same folder (and profile)
// when there is one, else the place itself.
void PutFirst(const Place& place, std::vector<Place>* places);

// The place as the user reads it: its name and its path, "~" for the home.
std::string PlaceText(const Place& place, const std::string& home);
// Why the folder is refused as a place.
std::string NotAPlaceText(const std::string& folder);
// The list --list-places prints: one PlaceLine per place, each ending in a newline.
std::string PlaceList(const std::vector<Place>& places);

}  // namespace qm
