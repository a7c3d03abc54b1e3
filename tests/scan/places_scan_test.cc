// A scan of a place found on a fixture home, with the shipped rules: Proton's
// prefix keeps its junk in the profile "steamuser", not the login's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/places.h"
#include "rules/rules_decoder.h"
#include "scan/scan_pass.h"
#include "support/fixture_home.h"
#include "support/recording_view.h"
#include "support/temp_prefix.h"
#include "support/found_items.h"

namespace qm::testing {
namespace {

TEST(PlacesScanTest, AScanOfASteamPlaceFindsTheJunkOfSteamuser) {
  FixtureHome fixture;
  const std::string temp = fixture.PortalPrefix() + "/drive_c/users/steamuser/AppData/Local/Temp";
  WriteHostFile(temp + "/shader.tmp", std::string(4096, 'x'));
  WriteHostFile(fixture.PortalPrefix() + "/drive_c/users/steamuser/Documents/save.dat", "keep");

  Place portal;
  for (const Place& place : DiscoverPlaces(fixture.Sources())) {
    if (place.name == "Steam：Portal 2") portal = place;
  }
  ASSERT_EQ(portal.hostPath, fixture.PortalPrefix());
  auto platform = Platform::FromPlace(portal);
  AppState state;
  state.RulesKey = EmbeddedRulesKey();
  state.SystemInfo = {platform->UserName(), platform->WindowsDirectory(), platform->SystemDirectory()};
  state.CategoryFlags = {1, 0, 0, 0};
  RecordingView view;

  ScanPass(state, *platform, view, EmbeddedRulesBlob());

  EXPECT_THAT(Paths(state.FoundItems),
              ::testing::ElementsAre("C:\\Users\\steamuser\\AppData\\Local\\Temp\\shader.tmp"));
  EXPECT_EQ(state.ScanTotalBytes, 4096);
}

}  // namespace
}  // namespace qm::testing
