// The places the program starts with, read from this process's environment
// as the desktop launcher leaves it (HOME alone) or with --prefix.
#include "app/place_choice.h"

#include <gtest/gtest.h>

#include "support/fixture_home.h"
#include "support/scoped_env.h"

namespace qm::testing {
namespace {

class PlaceChoiceTest : public ::testing::Test {
 protected:
  FixtureHome fixture;
  ScopedEnv home{"HOME", fixture.Home().c_str()};
  ScopedEnv winePrefix{"WINEPREFIX", nullptr};
  ScopedEnv wineUser{"WINEUSERNAME", nullptr};
  ScopedEnv cacheHome{"XDG_CACHE_HOME", nullptr};  // the fixture's ~/.cache, never the machine's
};

TEST_F(PlaceChoiceTest, WithHomeAloneTheHomesPlacesAreFoundWineFirst) {
  PlaceChoice choice;
  std::string message;
  ASSERT_TRUE(FindPlaces({}, &choice, &message));
  EXPECT_EQ(choice.sources.home, fixture.Home());
  // The home's places, without $WINEPREFIX's; the machine's own partitions aside.
  PlaceSources homeOnly = fixture.Sources();
  homeOnly.winePrefix.clear();
  homeOnly.mountTable.clear();
  homeOnly.loginName = choice.sources.loginName;
  std::vector<Place> found = choice.places;
  std::erase_if(found, [](const Place& place) { return place.kind == PlaceKind::kWindows; });
  EXPECT_EQ(PlaceList(found), PlaceList(DiscoverPlaces(homeOnly)));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(PlaceText(choice.places[0], choice.sources.home), "Wine（~/.wine）");
}

TEST_F(PlaceChoiceTest, PrefixPutsItsPlaceFirstOrIsRefused) {
  const struct {
    std::string prefix;
    bool isPlace;
    std::string first;
  } cases[] = {
      {fixture.PortalPrefix(), true, "Steam：Portal 2"},           // listed: keeps its name
      {fixture.Root() + "/elsewhere", true, "elsewhere"},        // not listed: joins first
      {fixture.Root() + "/outside", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    PlaceChoice choice;
    std::string message;
    ASSERT_EQ(FindPlaces(c.prefix, &choice, &message), c.isPlace);
    if (!c.isPlace) {
      EXPECT_EQ(message, NotAPlaceText(c.prefix));
      continue;
    }
    EXPECT_EQ(choice.places[0].name, c.first);
    EXPECT_EQ(choice.places[1].name, "Wine");
  }
}

}  // namespace
}  // namespace qm::testing
