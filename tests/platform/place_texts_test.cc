#include "platform/place_texts.h"

#include <gtest/gtest.h>

namespace qm::place_texts {
namespace {

using Paths = std::vector<std::string>;

TEST(PlaceTextsTest, SteamLibraryPathsOfEveryLayoutAndOfBrokenFiles) {
  const struct {
    const char* what;
    std::string vdf;
    Paths expected;
  } cases[] = {
      {"blocks with paths and apps",
       "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/a/.local/share/Steam\"\n"
       "\t\t\"apps\"\n\t\t{\n\t\t\t\"620\"\t\t\"123\"\n\t\t}\n\t}\n"
       "\t\"1\"\n\t{\n\t\t\"label\"\t\t\"\"\n\t\t\"path\"\t\t\"/mnt/games/Steam Library\"\n\t}\n}\n",
       {"/home/a/.local/share/Steam", "/mnt/games/Steam Library"}},
      {"the older layout, numbered values beside other facts",
       "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1650000000\"\n\t\"1\"\t\t\"/mnt/games\"\n}\n",
       {"/mnt/games"}},
      {"escapes and a comment", "// written by Steam\n\"libraryfolders\" { \"0\" { \"path\" \"/mnt/a \\\"b\\\" \\\\c\" } }",
       {"/mnt/a \"b\" \\c"}},
      {"relative and Windows paths", "\"libraryfolders\" { \"0\" { \"path\" \"games\" } \"1\" { \"path\" \"D:\\\\Steam\" } }",
       {}},
      {"broken off inside a string", "\"libraryfolders\" { \"0\" { \"path\" \"/a\" } \"1\" { \"path\" \"/b", {"/a"}},
      {"a stray closing brace", "\"libraryfolders\" { \"0\" { \"path\" \"/a\" } } } \"2\" \"/b\"", {"/a"}},
      {"a block without a name", "{ \"0\" { \"path\" \"/a\" } }", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SteamLibraryPaths(c.vdf), c.expected) << c.what;
}

TEST(PlaceTextsTest, SteamGameNameIsTheManifestsTopName) {
  EXPECT_EQ(SteamGameName("\"AppState\"\n{\n\t\"appid\"\t\"620\"\n\t\"Name\"\t\"Portal 2\"\n"
                          "\t\"UserConfig\"\n\t{\n\t\t\"name\"\t\"other\"\n\t}\n}\n"),
            "Portal 2");
  EXPECT_EQ(SteamGameName("\"AppState\" { \"UserConfig\" { \"name\" \"other\" } }"), "");
  EXPECT_EQ(SteamGameName("\"AppState\" { \"name\" \"Half"), "");
}

TEST(PlaceTextsTest, LutrisPrefixAndGameName) {
  const struct {
    std::string yaml;
    std::string file;
    std::string prefix;
    std::string name;
  } cases[] = {
      {"game:\n  exe: x.exe\n  prefix: /home/a/Games/ow\nwine:\n  version: 7\n", "overwatch-1650000000.yml",
       "/home/a/Games/ow", "overwatch"},
      {"name: 'StarCraft II'\ngame:\n  prefix: \"~/Games/sc2\"\n", "starcraft-ii-1650000001.yml",
       "/home/a/Games/sc2", "StarCraft II"},
      {"game:\n\tprefix: relative/path\n", "half-life-2.yml", "", "half-life-2"},
      {"prefix: /top/level\ngame:\n  exe: /usr/bin/true\n", "native-1650000002.yml", "", "native"},
      {"", "1650000000.yml", "", "1650000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LutrisPrefix(c.yaml, "/home/a"), c.prefix) << c.file;
    EXPECT_EQ(LutrisGameName(c.yaml, c.file), c.name) << c.file;
  }
}

TEST(PlaceTextsTest, MountsUndoTheTablesEscapes) {
  const std::vector<Mount> mounts = Mounts(
      "/dev/sda2 / ext4 rw 0 0\n"
      "/dev/sdb1 /media/a/Windows\\040C fuseblk rw 0 0\n"
      "/dev/sdb2 /mnt/tab\\011and\\134back ntfs3 rw 0 0\n"
      "/dev/sdb3 /mnt/odd\\04 ntfs3 rw 0 0\n"
      "short line\n");
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[0].point, "/");
  EXPECT_EQ(mounts[0].type, "ext4");
  EXPECT_EQ(mounts[1].point, "/media/a/Windows C");
  EXPECT_EQ(mounts[1].type, "fuseblk");
  EXPECT_EQ(mounts[2].point, "/mnt/tab\tand\\back");
  EXPECT_EQ(mounts[3].point, "/mnt/odd\\04");
}

}  // namespace
}  // namespace qm::place_texts
