/*
 * Tests the settings file. Written settings must read back unchanged, and ParseSettings must
 * accept some texts and reject others. A broken file is renamed to a free ".broken" name that the
 * notice names, and the defaults are used instead; a missing file gives the defaults with no
 * notice. AddOnce and RemoveEntry are checked as well.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/config_files.h"
#include "support/temp_prefix.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(SettingsTest, WrittenSettingsReadBackTheSame) {
  testing::TempPrefix folder;
  const std::string path = folder.Root() + "/config/quillmoder/settings.ini";
  Settings settings;
  settings.categories = {0, 1, 1, 0};
  settings.categoriesSaved = true;
  settings.place = "/home/alice/.wine";
  // Chinese text and spaces must survive the round trip.
  settings.unticked = {"回收站", "用户临时文件"};
  settings.keep = {"/home/alice/.wine/drive_c/users/alice/Temp", "/home/alice/游戏 存档"};

  ASSERT_TRUE(WriteSettings(path, settings));
  const SettingsRead read = ReadSettings(path);

  EXPECT_EQ(read.notice, "");
  EXPECT_EQ(read.settings.categories, settings.categories);
  EXPECT_TRUE(read.settings.categoriesSaved);
  EXPECT_EQ(read.settings.place, settings.place);
  EXPECT_EQ(read.settings.unticked, settings.unticked);
  EXPECT_EQ(read.settings.keep, settings.keep);
  // Any ".new" file that the write used must be gone once it succeeds.
  EXPECT_FALSE(fs::exists(path + ".new"));
}

TEST(SettingsTest, TextsAreBrokenOrNot) {
  const struct {
    const char* text;
    bool good;
  } kCases[] = {
      {"", true},
      {"; only a comment\r\n\r\n[keep]\r\n/a\r\n", true},
      {"[choices]\ncategories=1,1,1,1\nplace=*\n", true},
      {"stray line\n", false},
      {"[colours]\n", false},
      {"[choices]\ntheme=dark\n", false},
      {"[choices]\nno equals sign\n", false},
      {"[choices]\ncategories=1,1,1\n", false},
      {"[choices]\ncategories=1,2,1,1\n", false},
  };
  // Empty and comment-only texts are good. A stray line, an unknown section or key, a line without
  // "=", three categories or a 2 among them are rejected.
  for (const auto& c : kCases) {
    Settings settings;
    EXPECT_EQ(ParseSettings(c.text, &settings), c.good) << c.text;
  }
}

TEST(SettingsTest, ABrokenFileIsSetAsideWithANoticeAndTheDefaultsHold) {
  testing::TempPrefix folder;
  const std::string path = folder.Root() + "/settings.ini";
  testing::WriteHostFile(path, "[choices]\ncategories=garbage\n");
  // ".broken" is already taken, so the broken file must move to ".broken-2" and leave the earlier
  // one alone.
  testing::WriteHostFile(path + ".broken", "an earlier broken file");

  const SettingsRead read = ReadSettings(path);

  EXPECT_FALSE(read.settings.categoriesSaved);
  EXPECT_TRUE(read.settings.keep.empty());
  EXPECT_NE(read.notice.find(path + ".broken-2"), std::string::npos) << read.notice;
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(path + ".broken-2"));
  // The original path is free again, so a fresh file can be written there.
  EXPECT_TRUE(WriteSettings(path, read.settings)) << "a fresh file takes its place";
}

TEST(SettingsTest, MissingAndUnreadableFilesMeanTheDefaults) {
  testing::TempPrefix folder;
  const SettingsRead missing = ReadSettings(folder.Root() + "/none.ini");
  EXPECT_EQ(missing.notice, "");
  // A folder under the file's name cannot be read as a file; it gives a notice, but it is not
  // moved.
  fs::create_directory(folder.Root() + "/folder.ini");
  const SettingsRead unreadable = ReadSettings(folder.Root() + "/folder.ini");
  EXPECT_NE(unreadable.notice, "");
  EXPECT_TRUE(fs::exists(folder.Root() + "/folder.ini")) << "only a broken file is moved";
}

TEST(SettingsTest, ListsTakeEachEntryOnceAndOnlyWhatALineCanHold) {
  std::vector<std::string> list;
  EXPECT_TRUE(AddOnce(&list, "/a"));
  EXPECT_FALSE(AddOnce(&list, "/a"));
  // Refused: an empty entry, one that looks like a section or a comment, or one that spans two
  // lines, since each entry must fit on a single line of its own.
  for (const char* refused : {"", "[keep]", "; x", "/a\n[choices]"}) {
    EXPECT_FALSE(AddOnce(&list, refused)) << refused;
  }
  EXPECT_TRUE(RemoveEntry(&list, "/a"));
  EXPECT_FALSE(RemoveEntry(&list, "/a"));
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace qm
