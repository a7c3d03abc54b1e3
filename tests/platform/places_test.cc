#include "platform/places.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixture_home.h"
#include "support/temp_prefix.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::vector<Place>& places) {
  std::vector<std::string> lines;
  for (const Place& place : places) lines.push_back(PlaceLine(place));
  return lines;
}

TEST(PlacesTest, FindsOnePlaceOfEveryKindOnceAndNothingElse) {
  FixtureHome fixture;
  const std::string root = fixture.Root();
  const std::string home = fixture.Home();
  // A bottle is named as its bottle.yml says.
  WriteHostFile(home + "/.local/share/bottles/bottles/Office/bottle.yml",
                "Arch: win64\nName: \"Office 2016\"\nRunner: wine\n");
  const std::string before = Snapshot(root);

  const std::vector<Place> places = DiscoverPlaces(fixture.Sources());

  const std::string flatpak = home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam";
  const std::vector<std::string> expected = {
      "wineprefix\tWINEPREFIX\t" + root + "/custom\talice",
      "wine\tWine\t" + home + "/.wine\talice",
      "wineprefixes\tWine：office\t" + home + "/.local/share/wineprefixes/office\tbob",
      "steam\tSteam：AppID 440\t" + root + "/library2/steamapps/compatdata/440/pfx\tsteamuser",
      "steam\tSteam：Counter-Strike 2\t" + flatpak + "/steamapps/compatdata/730/pfx\tsteamuser",
      "steam\tSteam：Cyberpunk 2077\t" + root + "/library2/steamapps/compatdata/1091500/pfx\tsteamuser",
      "steam\tSteam：Portal 2\t" + fixture.PortalPrefix() + "\tsteamuser",
      "lutris\tLutris：hades\t" + home + "/Games/hades\talice",
      "lutris\tLutris：overwatch-2\t" + home + "/Games/overwatch\talice",
      "lutris\tLutris：StarCraft II\t" + root + "/lutris-sc2\talice",
      "bottles\tBottles：Games\t" + home + "/.var/app/com.usebottles.bottles/data/bottles/bottles/Games\talice",
      "bottles\tBottles：Office 2016\t" + home + "/.local/share/bottles/bottles/Office\talice",
      "deepin-wine\tdeepin-wine：Deepin-WeChat\t" + home + "/.deepinwine/Deepin-WeChat\talice",
      "crossover\tCrossOver：Steam\t" + home + "/.cxoffice/Steam\tcrossover",
      "playonlinux\tPlayOnLinux：Office2010\t" + home + "/.PlayOnLinux/wineprefix/Office2010\talice",
      "windows\tWindows：alice\t" + root + "/mnt/win\talice",
      "windows\tWindows：bob\t" + root + "/mnt/win\tbob",
      "windows\tWindows：carol\t" + root + "/mnt/win 2\tcarol",
      "leftovers\t游戏与 Wine 残留\t" + home + "\t",
  };
  EXPECT_EQ(Lines(places), expected);
  EXPECT_EQ(Snapshot(root), before);  // discovery never writes

  // Drive maps hold only drives inside their place: not ~/.wine's d: (a link
  // out of it) nor z: (the file system root).
  ASSERT_EQ(places.size(), expected.size());
  EXPECT_EQ(places[1].drives, (DriveMap{{'C', home + "/.wine/drive_c"}}));
  EXPECT_EQ(places[2].drives, (DriveMap{{'C', home + "/.local/share/wineprefixes/office/drive_c"}}));
  EXPECT_EQ(places[15].drives, (DriveMap{{'C', root + "/mnt/win"}}));
}

TEST(PlacesTest, WithoutAHomeOrWineprefixFindsOnlyPartitions) {
  FixtureHome fixture;
  PlaceSources sources = fixture.Sources();
  sources.home.clear();
  sources.winePrefix = fixture.Root() + "/outside";  // not a prefix
  const std::vector<Place> places = DiscoverPlaces(sources);
  ASSERT_EQ(places.size(), 3u);
  for (const Place& place : places) EXPECT_EQ(place.kind, PlaceKind::kWindows);
  EXPECT_TRUE(DiscoverPlaces(PlaceSources{}).empty());
}

TEST(PlacesTest, TheUserIsWineusernameElseTheLoginElseTheOneOwnProfile) {
  const std::string root = MakeTempFolder();
  const struct {
    const char* what;
    std::vector<std::string> profiles;
    const char* wineUserName;
    const char* expected;
  } cases[] = {
      {"$WINEUSERNAME wins", {"alice", "steamuser"}, "zoe", "zoe"},
      {"an unusable $WINEUSERNAME is passed over", {"steamuser"}, "..", "steamuser"},
      {"the login's profile", {"ALICE", "bob"}, "", "alice"},
      {"the one own profile", {"steamuser", "Public", "Default", "Default User", "All Users"}, "", "steamuser"},
      {"two own profiles", {"bob", "carol"}, "", "alice"},
      {"no profile", {}, "", "alice"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = root + "/p" + std::to_string(n++);
    MakeHostPrefix(folder, c.profiles);
    PlaceSources sources;
    sources.loginName = "alice";
    sources.wineUserName = c.wineUserName;
    Place place;
    ASSERT_TRUE(PlaceAt(folder, sources, &place));
    EXPECT_EQ(place.userName, c.expected);
  }
  RemoveHostTree(root);
}

TEST(PlacesTest, PlaceAtTakesAPrefixOrAWindowsRootAndRefusesTheRest) {
  FixtureHome fixture;
  const std::string root = fixture.Root();
  WriteHostFile(root + "/a-file", "");
  fs::create_directories(root + "/only-dosdevices/dosdevices");
  MakeHostPrefix(root + "/c-outside", {"alice"}, false);
  fs::create_directories(root + "/c-outside/dosdevices");
  fs::create_directory_symlink(root + "/outside", root + "/c-outside/dosdevices/c:");
  const struct {
    std::string folder;
    bool isPlace;
    std::string name;
    DriveMap drives;
  } cases[] = {
      {fixture.PortalPrefix(), true, "pfx", {{'C', fixture.PortalPrefix() + "/drive_c"}}},
      {fixture.Home() + "/.steam/steam/steamapps/compatdata/620/pfx/", true, "pfx",
       {{'C', fixture.PortalPrefix() + "/drive_c"}}},
      // Steam's compatdata/<appid> stands for the prefix inside it.
      {fixture.Home() + "/.steam/steam/steamapps/compatdata/620", true, "620",
       {{'C', fixture.PortalPrefix() + "/drive_c"}}},
      {root + "/mnt/win", true, "win", {{'C', root + "/mnt/win"}}},
      {fixture.Home() + "/.deepinwine/Evil", false, "", {}},  // its drive_c leads outside
      {root + "/only-dosdevices", false, "", {}},
      {root + "/c-outside", false, "", {}},  // Wine's C: is outside, whatever drive_c holds
      {root + "/outside", false, "", {}},
      {root + "/a-file", false, "", {}},
      {root + "/missing", false, "", {}},
      {"", false, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    Place place;
    ASSERT_EQ(PlaceAt(c.folder, fixture.Sources(), &place), c.isPlace);
    if (!c.isPlace) continue;
    EXPECT_EQ(place.kind, PlaceKind::kFolder);
    EXPECT_EQ(place.name, c.name);
    EXPECT_EQ(place.drives, c.drives);
  }
}

TEST(PlacesTest, APlatformForAPlaceUsesItsDrivesAndUser) {
  FixtureHome fixture;
  WriteHostFile(fixture.PortalPrefix() + "/drive_c/users/steamuser/Temp/junk.tmp", "12345");
  Place place;
  ASSERT_TRUE(PlaceAt(fixture.PortalPrefix(), fixture.Sources(), &place));
  auto platform = Platform::FromPlace(place);
  EXPECT_EQ(platform->UserName(), "steamuser");
  EXPECT_EQ(platform->FileSize("C:\\Users\\steamuser\\Temp\\junk.tmp"), 5);
  EXPECT_FALSE(platform->Exists("Z:\\"));  // the file system root is no drive of it
}

TEST(PlacesTest, HomeShortPathWritesTheHomeAsATilde) {
  const struct {
    const char* path;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/home/alice/.wine", "/home/alice", "~/.wine"},
      {"/home/alice", "/home/alice", "~"},
      {"/home/alice2/.wine", "/home/alice", "/home/alice2/.wine"},
      {"/mnt/win", "/home/alice", "/mnt/win"},
      {"/home/alice/.wine", "", "/home/alice/.wine"},
      {"/home/alice/.wine", "/", "/home/alice/.wine"},
  };
  for (const auto& c : cases) EXPECT_EQ(HomeShortPath(c.path, c.home), c.expected) << c.path;
}

}  // namespace
}  // namespace qm::testing
