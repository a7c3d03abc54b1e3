#include "support/fixture_home.h"

#include <filesystem>

#include "support/temp_prefix.h"

namespace fs = std::filesystem;

namespace qm::testing {

namespace {

void WriteManifest(const std::string& library, const std::string& appId, const std::string& name) {
  WriteHostFile(library + "/steamapps/appmanifest_" + appId + ".acf",
                "\"AppState\"\n{\n\t\"appid\"\t\t\"" + appId + "\"\n\t\"name\"\t\t\"" + name +
                    "\"\n\t\"installdir\"\t\t\"" + name + "\"\n}\n");
}

void MakeSteam(const FixtureHome& fixture) {
  const std::string home = fixture.Home();
  const std::string library = fixture.SteamLibrary();
  const std::string second = fixture.Root() + "/library2";
  // The listed paths: this library, a second one, and one that is gone.
  WriteHostFile(library + "/steamapps/libraryfolders.vdf",
                "\"libraryfolders\"\n{\n"
                "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + library + "\"\n"
                "\t\t\"apps\"\n\t\t{\n\t\t\t\"620\"\t\t\"12345\"\n\t\t}\n\t}\n"
                "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + second + "\"\n\t}\n"
                "\t\"2\"\n\t{\n\t\t\"path\"\t\t\"" + fixture.Root() + "/unplugged\"\n\t}\n}\n");
  fs::create_directories(home + "/.steam");
  fs::create_directory_symlink(library, home + "/.steam/steam");  // as Steam links it

  // Proton's prefix: "steamuser" is its only profile, beside the shared ones
  // and a link to a folder outside.
  MakeHostPrefix(fixture.PortalPrefix(), {"steamuser", "Public"});
  fs::create_directory_symlink(fixture.Root() + "/outside", fixture.PortalPrefix() + "/drive_c/users/mallory");
  WriteManifest(library, "620", "Portal 2");
  // A game's compatdata before its first start holds no prefix yet.
  fs::create_directories(library + "/steamapps/compatdata/700");

  MakeHostPrefix(second + "/steamapps/compatdata/1091500/pfx", {"steamuser"});
  WriteManifest(second, "1091500", "Cyberpunk 2077");
  MakeHostPrefix(second + "/steamapps/compatdata/440/pfx", {"steamuser"});  // no manifest

  // Flatpak Steam, whose libraryfolders.vdf is broken off in the middle.
  const std::string flatpak = home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam";
  WriteHostFile(flatpak + "/steamapps/libraryfolders.vdf",
                "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/nowhere");
  MakeHostPrefix(flatpak + "/steamapps/compatdata/730/pfx", {"steamuser"});
  WriteManifest(flatpak, "730", "Counter-Strike 2");
}

void MakeLutris(const FixtureHome& fixture) {
  const std::string home = fixture.Home();
  const std::string games = home + "/.config/lutris/games";
  WriteHostFile(games + "/overwatch-2-1650000000.yml",
                "game:\n  exe: drive_c/Overwatch/Overwatch.exe\n  prefix: ~/Games/overwatch\n"
                "system: {}\nwine:\n  version: lutris-7.2\n");
  WriteHostFile(games + "/starcraft-ii-1650000001.yml",
                "name: 'StarCraft II'\ngame:\n  prefix: \"" + fixture.Root() + "/lutris-sc2\"\n");
  WriteHostFile(games + "/native-1650000002.yml", "game:\n  exe: /usr/bin/true\n");
  MakeHostPrefix(home + "/Games/overwatch", {"alice"});
  MakeHostPrefix(fixture.Root() + "/lutris-sc2", {"alice"});
  MakeHostPrefix(home + "/Games/hades", {"alice"});
  fs::create_directories(home + "/Games/linux-native/bin");  // a game that is no prefix
}

void MakeWindowsPartitions(const FixtureHome& fixture) {
  const std::string win = fixture.Root() + "/mnt/win";
  fs::create_directories(win + "/Windows/System32");
  for (const char* profile : {"alice", "bob", "Public", "Default", "Default User"}) {
    fs::create_directories(win + "/Users/" + profile);
  }
  fs::create_directory_symlink(win + "/Users/Public", win + "/Users/All Users");
  // A second partition whose mount point holds a blank.
  fs::create_directories(fixture.Root() + "/mnt/win 2/WINDOWS");
  fs::create_directories(fixture.Root() + "/mnt/win 2/users/carol");
  // A Windows layout on a network share is not looked into.
  fs::create_directories(fixture.Root() + "/mnt/share/Windows");
  fs::create_directories(fixture.Root() + "/mnt/share/Users/dave");
}

}  // namespace

void MakeHostPrefix(const std::string& folder, const std::vector<std::string>& profiles,
                    bool withDosdevices) {
  fs::create_directories(folder + "/drive_c/windows/system32");
  fs::create_directories(folder + "/drive_c/users");
  for (const std::string& profile : profiles) fs::create_directories(folder + "/drive_c/users/" + profile);
  if (!withDosdevices) return;
  fs::create_directories(folder + "/dosdevices");
  fs::create_directory_symlink("../drive_c", folder + "/dosdevices/c:");
  fs::create_directory_symlink("/", folder + "/dosdevices/z:");
}

void AddSteamGames(const std::string& library, int first, int count) {
  for (int id = first; id < first + count; ++id) {
    const std::string appId = std::to_string(id);
    MakeHostPrefix(library + "/steamapps/compatdata/" + appId + "/pfx", {"steamuser"});
    WriteManifest(library, appId, "Game " + appId);
  }
}

FixtureHome::FixtureHome() : root_(MakeTempFolder()) {
  const std::string home = Home();
  WriteHostFile(root_ + "/outside/canary.txt", "not a place's");

  MakeHostPrefix(root_ + "/custom", {"alice"});
  MakeHostPrefix(home + "/.wine", {"alice", "bob"});
  fs::create_directory_symlink(root_ + "/outside", home + "/.wine/dosdevices/d:");  // out of the place

  const std::string prefixes = home + "/.local/share/wineprefixes";
  MakeHostPrefix(prefixes + "/office", {"bob"}, false);
  fs::create_directories(prefixes + "/empty");
  MakeHostPrefix(root_ + "/elsewhere", {"alice"});
  fs::create_directory_symlink(root_ + "/elsewhere", prefixes + "/linked");

  MakeSteam(*this);
  MakeLutris(*this);
  MakeHostPrefix(home + "/.local/share/bottles/bottles/Office", {"alice"});
  MakeHostPrefix(home + "/.var/app/com.usebottles.bottles/data/bottles/bottles/Games", {"alice"});
  MakeHostPrefix(home + "/.deepinwine/Deepin-WeChat", {"alice"});
  // A prefix whose drive_c is a link to a folder outside it.
  fs::create_directories(home + "/.deepinwine/Evil");
  fs::create_directory_symlink(root_ + "/outside", home + "/.deepinwine/Evil/drive_c");
  MakeHostPrefix(home + "/.cxoffice/Steam", {"crossover"});
  fs::create_directories(home + "/.cxoffice/bin");
  MakeHostPrefix(home + "/.PlayOnLinux/wineprefix/Office2010", {"alice"});
  MakeWindowsPartitions(*this);
}

FixtureHome::~FixtureHome() { RemoveHostTree(root_); }

PlaceSources FixtureHome::Sources() const {
  PlaceSources sources;
  sources.home = Home();
  sources.winePrefix = root_ + "/custom";
  sources.loginName = "alice";
  sources.mountTable = "sysfs /sys sysfs rw,nosuid 0 0\n"
                       "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
                       "/dev/nvme0n1p3 " + root_ + "/mnt/win ntfs3 rw,uid=1000 0 0\n"
                       "/dev/sdb1 " + root_ + "/mnt/win\\0402 fuseblk rw,user_id=0 0 0\n"
                       "server:/export " + root_ + "/mnt/share nfs4 rw 0 0\n";
  return sources;
}

}  // namespace qm::testing
