// Leftovers of uninstalled games and of Wine: the decision as a table, Steam's
// texts, and a survey of made-up homes in a temporary folder.
#include "platform/leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/posix/leftover_host.h"
#include "support/fixture_home.h"
#include "support/scoped_env.h"
#include "support/temp_prefix.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

using V = SteamFolderVerdict;

TEST(LeftoversTest, JudgesSteamFoldersConservatively) {
  SteamCatalog catalog;
  catalog.installed = {620, 228980};
  catalog.shortcuts = {4000};
  SteamCatalog unsure = catalog;
  unsure.unsure = "Steam 库 /media/card 无法访问";
  const struct {
    const char* name;
    const SteamCatalog& catalog;
    bool running;
    V expected;
  } cases[] = {
      {"620", catalog, false, V::kInstalled},
      {"228980", catalog, false, V::kInstalled},  // Steam's runtime: it has a manifest
      {"377160", catalog, false, V::kLeftover},
      {"377160", catalog, true, V::kRunning},
      {"377160", unsure, false, V::kUnsure},
      {"620", unsure, false, V::kInstalled},
      {"0", catalog, false, V::kNotAGame},
      {"00", catalog, false, V::kNotAGame},
      {"", catalog, false, V::kNotAGame},
      {"pfx", catalog, false, V::kNotAGame},
      {"377160.bak", catalog, false, V::kNotAGame},
      {"-5", catalog, false, V::kNotAGame},
      {"4000", catalog, false, V::kShortcut},
      {"2147483647", catalog, false, V::kLeftover},
      {"2147483648", catalog, false, V::kNotAGame},   // 2^31: a non-Steam game's id
      {"3735928559", catalog, false, V::kNotAGame},
      {"99999999999", catalog, false, V::kNotAGame},  // beyond 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    EXPECT_EQ(JudgeSteamFolder(c.name, c.catalog, [&] { return asked = true, c.running; }), c.expected);
    // Only a folder that would go asks about Wine, which is the costly look.
    EXPECT_EQ(asked, c.expected == V::kLeftover || c.expected == V::kRunning);
  }
}

TEST(LeftoversTest, NamesGamesFromSteamsTextsElseByTheirId) {
  std::map<uint32_t, std::string> names;
  LocalConfigNames(
      "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"apps\"\n\t\t{\n"
      "\t\t\t\"377160\"\n\t\t\t{\n\t\t\t\t\"LastPlayed\"\t\"1650000000\"\n\t\t\t\t\"name\"\t\"Fallout 4\"\n\t\t\t}\n"
      "\t\t\t\"0\"\n\t\t\t{\n\t\t\t\t\"name\"\t\"nobody\"\n\t\t\t}\n"
      "\t\t\t\"friends\"\n\t\t\t{\n\t\t\t\t\"name\"\t\"alice\"\n\t\t\t}\n\t\t}\n\t}\n}\n",
      &names);
  EXPECT_EQ(names, (std::map<uint32_t, std::string>{{377160, "Fallout 4"}}));

  uint32_t id = 0;
  std::string name;
  EXPECT_TRUE(DesktopEntryGame("[Desktop Entry]\nName=Hades\nExec=steam steam://rungameid/1145360\n", &id, &name));
  EXPECT_EQ(id, 1145360u);
  EXPECT_EQ(name, "Hades");
  EXPECT_FALSE(DesktopEntryGame("[Desktop Entry]\nName=Files\nExec=nautilus\n", &id, &name));
  EXPECT_FALSE(DesktopEntryGame("[Desktop Entry]\nName=Odd\nExec=steam steam://rungameid/0\n", &id, &name));

  SteamCatalog catalog;
  catalog.names = {{377160, "Fallout 4"}};
  EXPECT_EQ(SteamGameTitle(catalog, 377160), "Fallout 4");
  EXPECT_EQ(SteamGameTitle(catalog, 440), "AppID 440");
}

// A binary shortcuts.vdf holding non-Steam games with these ids.
std::string ShortcutsVdf(const std::vector<uint32_t>& ids) {
  std::string data("\0shortcuts\0", 11);
  int n = 0;
  for (uint32_t id : ids) {
    data += '\0' + std::to_string(n++) + '\0';
    data += std::string("\x02" "appid\0", 7);
    for (int i = 0; i < 4; ++i) data += static_cast<char>((id >> (8 * i)) & 0xFF);
    data += std::string("\x01" "AppName\0Launcher\0", 18);
    data += std::string("\x00tags\0\x08", 7);
    data += '\x08';
  }
  return data + "\x08\x08";
}

TEST(LeftoversTest, ReadsShortcutIdsFromBinaryVdfAndRefusesABrokenOne) {
  std::set<uint32_t> ids;
  EXPECT_TRUE(ShortcutIds(ShortcutsVdf({4000, 3735928559u}), &ids));
  EXPECT_EQ(ids, (std::set<uint32_t>{4000, 3735928559u}));
  const std::string whole = ShortcutsVdf({4000});
  for (size_t cut : {size_t{0}, size_t{5}, size_t{20}, whole.size() - 1}) {
    std::set<uint32_t> some;
    EXPECT_FALSE(ShortcutIds(whole.substr(0, cut), &some)) << cut;
  }
  std::set<uint32_t> none;
  EXPECT_FALSE(ShortcutIds(std::string("\x09odd\0", 5), &none));
}

TEST(LeftoversTest, PicksWineInstallersOlderThanTheNewestOfTheirKind) {
  const std::vector<std::string> files = {
      "wine-gecko-2.47.3-x86.msi", "wine-gecko-2.47.4-x86.msi", "wine-gecko-2.47.4-x86_64.msi",
      "wine_gecko-2.40-x86.msi",   "wine-mono-7.4.0-x86.msi",   "wine-mono-8.1.0-x86.tar.xz",
      "wine-mono-10.0.0-x86.msi",  "notes.txt",                 "wine-gecko-latest.msi",
  };
  EXPECT_EQ(OutdatedWineInstallers(files),
            (std::vector<std::string>{"wine-gecko-2.47.3-x86.msi", "wine_gecko-2.40-x86.msi",
                                      "wine-mono-7.4.0-x86.msi", "wine-mono-8.1.0-x86.tar.xz"}));
  EXPECT_TRUE(OutdatedWineInstallers({"wine-mono-9.0.0-x86.msi"}).empty());
}

void WriteManifest(const std::string& library, uint32_t id, const std::string& name) {
  WriteHostFile(library + "/steamapps/appmanifest_" + std::to_string(id) + ".acf",
                "\"AppState\"\n{\n\t\"appid\"\t\"" + std::to_string(id) + "\"\n\t\"name\"\t\"" + name + "\"\n}\n");
}

std::string LibraryList(const std::vector<std::string>& paths) {
  std::string vdf = "\"libraryfolders\"\n{\n";
  for (size_t i = 0; i < paths.size(); ++i) {
    vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + paths[i] + "\"\n\t}\n";
  }
  return vdf + "}\n";
}

// Takes the lock a wineserver holds for the prefix, under `tmp`; the
// descriptor keeps it until closed.
int HoldServerLock(const std::string& prefix, const std::string& tmp) {
  struct stat folder {};
  EXPECT_EQ(::stat(prefix.c_str(), &folder), 0);
  char name[80];
  std::snprintf(name, sizeof name, "/server-%llx-%llx", static_cast<unsigned long long>(folder.st_dev),
                static_cast<unsigned long long>(folder.st_ino));
  const std::string server = tmp + "/.wine-" + std::to_string(folder.st_uid) + name;
  fs::create_directories(server);
  const int fd = ::open((server + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  return fd;
}

struct Found {
  std::vector<std::string> lines;  // "kind id name path saves ticked", home as "~"
  std::string unsure;
};

Found Findings(const std::string& home, const std::string& tmp) {
  Found found;
  const LeftoverFindings findings = FindLeftovers(home, SurveySteam(home), tmp);
  found.unsure = findings.unsure;
  for (const Leftover& item : findings.items) {
    auto shortly = [&](std::string path) { return path.starts_with(home) ? "~" + path.substr(home.size()) : path; };
    found.lines.push_back(std::to_string(static_cast<int>(item.kind)) + " " + std::to_string(item.appId) + " " +
                          item.name + " " + shortly(item.path) + " " + shortly(item.saves) + " " +
                          (item.ticked ? "ticked" : "unticked"));
  }
  return found;
}

// Made-up homes, one per Steam layout: a game installed in a second library,
// uninstalled games, a non-Steam game, a running game, and what makes the
// survey unsure.
TEST(LeftoversTest, FindsLeftoversOfEverySteamLayoutAndNothingWhenUnsure) {
  const std::string root = MakeTempFolder();
  const std::string tmp = root + "/tmp";
  fs::create_directories(tmp);
  const struct {
    const char* what;
    const char* steam;       // the root below the home
    bool unreachable;        // the list names a library that is gone
    bool brokenList;         // libraryfolders.vdf broken off
    bool brokenShortcuts;
    bool running;            // Wine runs in the uninstalled game's prefix
    bool foundLeftovers;
  } cases[] = {
      {"native", "/.local/share/Steam", false, false, false, false, true},
      {"~/.steam", "/.steam/steam", false, false, false, false, true},
      {"Flatpak", "/.var/app/com.valvesoftware.Steam/.local/share/Steam", false, false, false, false, true},
      {"Snap", "/snap/steam/common/.local/share/Steam", false, false, false, false, true},
      {"an unreachable library", "/.local/share/Steam", true, false, false, false, false},
      {"a broken library list", "/.local/share/Steam", false, true, false, false, false},
      {"a broken shortcuts.vdf", "/.local/share/Steam", false, false, true, false, false},
      {"Wine running", "/.local/share/Steam", false, false, false, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string home = root + "/home" + std::to_string(n++);
    const std::string steam = home + c.steam;
    const std::string second = home + "/games-disk";
    std::vector<std::string> listed = {steam, second};
    if (c.unreachable) listed.push_back(root + "/unplugged-card");
    std::string list = LibraryList(listed);
    if (c.brokenList) list.resize(list.size() - 4);
    WriteHostFile(steam + "/steamapps/libraryfolders.vdf", list);
    WriteManifest(steam, 620, "Portal 2");
    WriteManifest(second, 1091500, "Cyberpunk 2077");  // installed in the second library
    for (const char* id : {"620", "1091500", "377160", "0", "4000", "2147483649", "backup"}) {
      MakeHostPrefix(steam + "/steamapps/compatdata/" + std::string(id) + "/pfx", {"steamuser"});
      fs::create_directories(steam + "/steamapps/shadercache/" + std::string(id));
    }
    MakeHostPrefix(second + "/steamapps/compatdata/8870/pfx", {"steamuser"});  // uninstalled, no saves
    fs::remove(second + "/steamapps/compatdata/8870/pfx/drive_c/users/steamuser");
    std::string shortcuts = ShortcutsVdf({4000});
    if (c.brokenShortcuts) shortcuts.resize(shortcuts.size() - 3);
    WriteHostFile(steam + "/userdata/1234/config/shortcuts.vdf", shortcuts);
    WriteHostFile(steam + "/userdata/1234/config/localconfig.vdf",
                  "\"UserLocalConfigStore\"\n{\n\t\"377160\"\n\t{\n\t\t\"name\"\t\"Fallout 4\"\n\t}\n}\n");
    const int lock = c.running ? HoldServerLock(steam + "/steamapps/compatdata/377160/pfx", tmp) : -1;

    const Found found = Findings(home, tmp);
    if (lock >= 0) ::close(lock);
    const std::string lib = "~" + std::string(c.steam) + "/steamapps";
    std::vector<std::string> expected;
    if (c.foundLeftovers) {
      if (!c.running) {
        expected.push_back("0 377160 Fallout 4 " + lib + "/compatdata/377160 " + lib +
                           "/compatdata/377160/pfx/drive_c/users/steamuser ticked");
        expected.push_back("1 377160 Fallout 4 " + lib + "/shadercache/377160  ticked");
      }
      expected.push_back("0 8870 AppID 8870 ~/games-disk/steamapps/compatdata/8870  ticked");
    }
    EXPECT_EQ(found.lines, expected);
    EXPECT_EQ(found.unsure.empty(), c.foundLeftovers);
  }
  RemoveHostTree(root);
}

TEST(LeftoversTest, FindsLutrisOrphansAndWineCaches) {
  FixtureHome fixture;
  const std::string home = fixture.Home();
  MakeHostPrefix(home + "/Games/old-game", {"alice"});
  WriteHostFile(home + "/Games/old-game/system.reg", "WINE REGISTRY Version 2\n");
  WriteHostFile(home + "/Games/overwatch/system.reg", "WINE REGISTRY Version 2\n");  // named by a game
  WriteHostFile(home + "/.cache/wine/wine-mono-7.4.0-x86.msi", "old");
  WriteHostFile(home + "/.cache/wine/wine-mono-8.1.0-x86.msi", "new");
  WriteHostFile(home + "/.cache/winetricks/vcrun2019/vc_redist.x64.exe", "exe");
  const Found found = Findings(home, fixture.Root());
  // The fixture's Steam lists a library that is gone: no Steam folder is judged.
  EXPECT_FALSE(found.unsure.empty());
  EXPECT_EQ(found.lines, (std::vector<std::string>{
                             "2 0 old-game ~/Games/old-game  unticked",
                             "3 0 wine-mono-7.4.0-x86.msi ~/.cache/wine/wine-mono-7.4.0-x86.msi  ticked",
                             "4 0 winetricks ~/.cache/winetricks  unticked",
                         }));
}

TEST(LeftoversTest, WineAndWinetricksCachesAreLookedForInTheCacheHomeWhenThereIsOne) {
  const std::string root = MakeTempFolder();
  const std::string home = root + "/home", cache = root + "/cache";
  WriteHostFile(home + "/.cache/wine/wine-gecko-2.47.3-x86.msi", "old, but not in the cache home");
  WriteHostFile(home + "/.cache/wine/wine-gecko-2.47.4-x86.msi", "new");
  EXPECT_FALSE(HasLeftoverSources(root + "/elsewhere", cache));
  WriteHostFile(cache + "/wine/wine-gecko-2.47.3-x86.msi", "old");
  WriteHostFile(cache + "/wine/wine-gecko-2.47.4-x86.msi", "new");
  WriteHostFile(cache + "/winetricks/corefonts/arial32.exe", "exe");
  EXPECT_TRUE(HasLeftoverSources(root + "/elsewhere", cache));
  std::vector<std::string> paths;
  for (const Leftover& item : FindLeftovers(home, SurveySteam(home), root, {}, cache).items) paths.push_back(item.path);
  EXPECT_EQ(paths, (std::vector<std::string>{cache + "/wine/wine-gecko-2.47.3-x86.msi", cache + "/winetricks"}));
  // Without one, ~/.cache.
  paths.clear();
  for (const Leftover& item : FindLeftovers(home, SurveySteam(home), root).items) paths.push_back(item.path);
  EXPECT_EQ(paths, std::vector<std::string>{home + "/.cache/wine/wine-gecko-2.47.3-x86.msi"});

  // Discovery takes it from $XDG_CACHE_HOME when that is an absolute path, and
  // the place's platform looks there.
  {
    ScopedEnv set("XDG_CACHE_HOME", cache.c_str());
    EXPECT_EQ(PlaceSources::FromSystem().cacheHome, cache);
  }
  {
    ScopedEnv relative("XDG_CACHE_HOME", "cache");
    EXPECT_EQ(PlaceSources::FromSystem().cacheHome, "");
  }
  PlaceSources sources;
  sources.home = home;
  sources.cacheHome = cache;
  Place place;
  ASSERT_TRUE(LeftoversPlace(sources, &place));
  const std::unique_ptr<Platform> platform = Platform::FromPlace(place);
  ASSERT_NE(platform->Leftovers(), nullptr);
  paths.clear();
  for (const Leftover& item : platform->Leftovers()->Find({}).items) paths.push_back(item.path);
  EXPECT_EQ(paths, (std::vector<std::string>{cache + "/wine/wine-gecko-2.47.3-x86.msi", cache + "/winetricks"}));
  RemoveHostTree(root);
}

TEST(LeftoversTest, ThePlaceListMarksUninstalledGamesAndListsThemLast) {
  const std::string root = MakeTempFolder();
  const std::string home = root + "/home";
  const std::string steam = home + "/.local/share/Steam";
  WriteManifest(steam, 620, "Portal 2");
  MakeHostPrefix(steam + "/steamapps/compatdata/620/pfx", {"steamuser"});
  MakeHostPrefix(steam + "/steamapps/compatdata/377160/pfx", {"steamuser"});
  MakeHostPrefix(steam + "/steamapps/compatdata/440/pfx", {"steamuser"});
  WriteHostFile(steam + "/userdata/1/config/localconfig.vdf", "\"s\"\n{\n\t\"377160\"\n\t{\n\t\t\"name\"\t\"Fallout 4\"\n\t}\n}\n");
  PlaceSources sources;
  sources.home = home;
  std::vector<std::string> lines;
  for (const Place& place : DiscoverPlaces(sources)) lines.push_back(PlaceLine(place));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "steam\tSteam：Portal 2\t" + steam + "/steamapps/compatdata/620/pfx\tsteamuser",
                       "steam\tSteam：AppID 440（已卸载）\t" + steam + "/steamapps/compatdata/440/pfx\tsteamuser",
                       "steam\tSteam：Fallout 4（已卸载）\t" + steam + "/steamapps/compatdata/377160/pfx\tsteamuser",
                       "leftovers\t游戏与 Wine 残留\t" + home + "\t",
                   }));
  RemoveHostTree(root);
}

}  // namespace
}  // namespace qm::testing
