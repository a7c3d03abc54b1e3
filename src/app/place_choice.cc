#include "app/place_choice.h"

#include <algorithm>

#include "app/search_start.h"

namespace qm {

OpenedPlaces::OpenedPlaces(const std::vector<Place>& places, const Opener& open) {
  for (const Place& place : places) {
    platforms_.push_back(open(place));
    Platform& platform = *platforms_.back();
    list_.push_back({.Name = places.size() > 1 ? place.name : std::string(),
                     // Wine runs in prefixes, not beside them: the leftovers
                     // place (the home folder) has no server to ask about.
                     .HostPath = place.kind == PlaceKind::kLeftovers ? std::string() : place.hostPath,
                     .Platform = &platform,
                     .SystemInfo = ReadSystemInfo(platform)});
  }
}

bool FindPlaces(const std::string& prefix, PlaceChoice* choice, std::string* message) {
  choice->sources = PlaceSources::FromSystem();
  choice->places = DiscoverPlaces(choice->sources);
  if (prefix.empty()) return true;
  Place chosen;
  if (!PlaceAt(prefix, choice->sources, &chosen)) {
    *message = NotAPlaceText(prefix);
    return false;
  }
  PutFirst(chosen, &choice->places);
  choice->named = 1;
  return true;
}

void PutFirst(const Place& place, std::vector<Place>* places) {
  auto same = std::find_if(places->begin(), places->end(), [&](const Place& listed) {
    return listed.hostPath == place.hostPath &&
           (listed.kind != PlaceKind::kWindows || listed.userName == place.userName);
  });
  if (same == places->end()) {
    places->insert(places->begin(), place);
  } else {
    std::rotate(places->begin(), same, same + 1);
  }
}

std::string PlaceText(const Place& place, const std::string& home) {
  return place.name + "（" + HomeShortPath(place.hostPath, home) + "）";
}

std::string NotAPlaceText(const std::string& folder) {
  return "“" + folder + "”不是可清理的位置：其中既没有 drive_c 也没有 dosdevices 文件夹，"
         "也不是 Windows 分区的根文件夹。";
}

std::string PlaceList(const std::vector<Place>& places) {
  std::string list;
  for (const Place& place : places) list += PlaceLine(place) + "\n";
  return list;
}

}  // namespace qm
