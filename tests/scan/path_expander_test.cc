/*
 * Checks how path templates become concrete paths inside a temporary prefix, along with the
 * helpers that list folders and join texts. Each test lays out folders and files with TempPrefix,
 * then asks MakePlatform for the platform through which ExpandPath and ListSubfolders see that
 * layout. A template may hold several paths split by '|', and the results come back joined by '|'.
 * A path whose placeholder finds no folders drops out rather than leaving a partial path behind.
 */
#include "scan/path_expander.h"

#include <gtest/gtest.h>

#include "support/temp_prefix.h"

namespace qm {
namespace {

using testing::TempPrefix;

const SystemInfo kAlice{"alice", "C:\\windows", "C:\\windows\\system32"};
// The trailing backslash lets profile names be appended directly.
const std::string kProfiles = "C:\\Users\\alice\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\";

TEST(PathExpanderTest, ReplacesFixedPlaceholdersAndCollapsesBackslashPairs) {
  // No recycle-bin subfolders exist here, so "<RECYCLEBIN>" yields the single bin path.
  TempPrefix prefix;
  auto platform = prefix.MakePlatform();
  const struct {
    SystemInfo info;
    const char* pathTemplate;
    const char* expanded;
  } cases[] = {
      {kAlice, "C:\\Temp\\", "C:\\Temp\\"},
      {kAlice, "C:\\\\a\\\\\\b\\\\\\\\c", "C:\\a\\\\b\\\\c"},  // 2 -> 1, 3 -> 2, 4 -> 2
      {kAlice, "<USER>\\AppData\\Local\\Temp\\", "C:\\Users\\alice\\AppData\\Local\\Temp\\"},
      {kAlice, "<USER>\\\\AppData", "C:\\Users\\alice\\AppData"},
      {kAlice, "<WIN>\\Temp\\|<WIN>\\Logs\\", "C:\\windows\\Temp\\|C:\\windows\\Logs\\"},
      {kAlice, "<SYSTEM>\\LogFiles", "C:\\windows\\system32\\LogFiles"},
      {kAlice, "<user>\\<Win>\\<system>", "<user>\\<Win>\\<system>"},
      {{"", "", ""}, "<USER>\\x|<WIN>\\y", "C:\\Users\\x|\\y"},
      // Only placeholders of the template as given are replaced, never text
      // that an earlier step inserted.
      {{"<WIN>", "C:\\windows", ""}, "<USER>\\Temp", "C:\\Users\\<WIN>\\Temp"},
      {{"<WIN>", "C:\\windows", ""}, "<USER>\\<WIN>", "C:\\Users\\C:\\windows\\C:\\windows"},
      // Without per-user folders the recycle bin stays one path.
      {kAlice, "<RECYCLEBIN>", "C:\\$RECYCLE.BIN\\"},
      {kAlice, "<RECYCLEBIN>x", "C:\\$RECYCLE.BIN\\x"},
      {kAlice, "", ""},
      // A profile folder the system names elsewhere is where "<USER>" leads.
      {{"alice", "C:\\windows", "", "D:\\Profiles\\alice"}, "<USER>\\Temp\\", "D:\\Profiles\\alice\\Temp\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandPath(c.info, *platform, c.pathTemplate), c.expanded) << c.pathTemplate;
  }
}

// Only folders directly inside the bin count, in name order; the file desktop.ini and the
// dot-named ".trash" are skipped.
TEST(PathExpanderTest, RecycleBinGivesEveryPerUserFolder) {
  TempPrefix prefix;
  prefix.Folder("C:\\$RECYCLE.BIN\\S-1-5-21-1001");
  prefix.Folder("C:\\$RECYCLE.BIN\\S-1-5-21-1002");
  prefix.Folder("C:\\$RECYCLE.BIN\\.trash");
  prefix.File("C:\\$RECYCLE.BIN\\desktop.ini");
  auto platform = prefix.MakePlatform();
  EXPECT_EQ(ExpandPath(kAlice, *platform, "<RECYCLEBIN>"),
            "C:\\$RECYCLE.BIN\\S-1-5-21-1001|C:\\$RECYCLE.BIN\\S-1-5-21-1002");
}

TEST(PathExpanderTest, FirefoxTakesEveryProfileWhateverItsName) {
  TempPrefix prefix;
  prefix.Folder(kProfiles + "a1b2.default");
  prefix.Folder(kProfiles + "c3d4.default-esr");
  prefix.Folder(kProfiles + ".e5.default");
  prefix.Folder(kProfiles + "work");
  prefix.File(kProfiles + "g7.default");
  auto platform = prefix.MakePlatform();
  EXPECT_EQ(ExpandPath(kAlice, *platform, "<FIREFOX^1>"),
            kProfiles + "a1b2.default\\cache2\\entries\\|" + kProfiles +
                "c3d4.default-esr\\cache2\\entries\\|" + kProfiles + "work\\cache2\\entries\\");
  EXPECT_EQ(ExpandPath(kAlice, *platform, "<FIREFOX^2>"),
            kProfiles + "a1b2.default\\thumbnails\\|" + kProfiles +
                "c3d4.default-esr\\thumbnails\\|" + kProfiles + "work\\thumbnails\\");
}

TEST(PathExpanderTest, FirefoxWithoutProfilesGivesTheEmptyText) {
  TempPrefix prefix;
  auto platform = prefix.MakePlatform();
  EXPECT_EQ(ExpandPath(kAlice, *platform, "<FIREFOX^1>"), "");
  EXPECT_EQ(ExpandPath(kAlice, *platform, "<FIREFOX^2>"), "");
}

// Chrome profiles are Default, Guest Profile, System Profile and "Profile " followed by digits.
// "Profile", "Profile x", the file "Profile 3" and the browser's own folders are left out.
TEST(PathExpanderTest, ProfilePlaceholdersGiveOnePathPerProfile) {
  TempPrefix prefix;
  const std::string userData = "C:\\Users\\alice\\AppData\\Local\\Google\\Chrome\\User Data\\";
  for (const char* folder : {"Default", "Profile 1", "Profile 12", "Guest Profile", "System Profile",
                             "Profile", "Profile x", "ShaderCache", "Crashpad", ".hidden"}) {
    prefix.Folder(userData + folder);
  }
  prefix.File(userData + "Profile 3");
  prefix.Folder(kProfiles + "k3.default-esr");
  prefix.Folder(kProfiles + "my profile");
  prefix.Folder("C:\\a\\one");
  prefix.Folder("C:\\b\\two");
  auto platform = prefix.MakePlatform();
  const std::string chrome = "<USER>\\AppData\\Local\\Google\\Chrome\\User Data\\";
  const struct {
    std::string pathTemplate;
    std::string expanded;
  } cases[] = {
      // Only the browser's profile folders, never its own folders beside them.
      {chrome + "<CHROMEPROFILE>\\Cache\\",
       userData + "Default\\Cache\\|" + userData + "Guest Profile\\Cache\\|" + userData +
           "Profile 1\\Cache\\|" + userData + "Profile 12\\Cache\\|" + userData +
           "System Profile\\Cache\\"},
      // Every subfolder, whatever its name; a trailing placeholder gives the folders.
      {"<USER>\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\<PROFILE>\\startupCache\\",
       kProfiles + "k3.default-esr\\startupCache\\|" + kProfiles + "my profile\\startupCache\\"},
      {"C:\\a\\<PROFILE>", "C:\\a\\one\\"},
      // Each path of a list expands on its own; one without profiles drops out.
      {"C:\\a\\<PROFILE>\\x\\|C:\\missing\\<PROFILE>\\x\\|C:\\b\\<PROFILE>\\x\\",
       "C:\\a\\one\\x\\|C:\\b\\two\\x\\"},
      {"C:\\missing\\<CHROMEPROFILE>\\Cache\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandPath(kAlice, *platform, c.pathTemplate), c.expanded) << c.pathTemplate;
  }
}

// Links to folders are not listed, so this test is skipped where links cannot be created.
TEST(PathExpanderTest, ListSubfoldersAppendsFoldersWithoutDotNames) {
  QM_SKIP_WITHOUT_LINKS();
  TempPrefix prefix;
  prefix.Folder("C:\\p\\Beta");
  prefix.Folder("C:\\p\\alpha");
  prefix.Folder("C:\\p\\.config");
  prefix.Folder("C:\\p\\..odd");
  prefix.File("C:\\p\\file.txt");
  prefix.Folder("C:\\elsewhere");
  prefix.Link("C:\\p\\link", prefix.Host("C:\\elsewhere"));
  auto platform = prefix.MakePlatform();

  // The vector starts non-empty to show that results are appended and earlier contents are kept.
  std::vector<std::string> folders{"kept"};
  EXPECT_EQ(ListSubfolders(*platform, "C:\\p", folders), 2);
  // The base matches case-insensitively and its trailing backslash is dropped, but appended paths
  // keep the given spelling. Names sort ignoring case, so alpha comes before Beta.
  EXPECT_EQ(ListSubfolders(*platform, "C:\\P\\", folders), 2);
  EXPECT_EQ(folders, (std::vector<std::string>{"kept", "C:\\p\\alpha", "C:\\p\\Beta",
                                               "C:\\P\\alpha", "C:\\P\\Beta"}));
  // A missing folder, a file and an empty path each return 0 and append nothing, as the final size
  // of 5 shows.
  EXPECT_EQ(ListSubfolders(*platform, "C:\\missing", folders), 0);
  EXPECT_EQ(ListSubfolders(*platform, "C:\\p\\file.txt", folders), 0);
  EXPECT_EQ(ListSubfolders(*platform, "", folders), 0);
  EXPECT_EQ(folders.size(), 5u);
}

// The stop callback ends the listing once it returns true, here after the second folder, and the
// returned count matches.
TEST(PathExpanderTest, StoppedListingEndsAfterTheEntryAtHand) {
  TempPrefix prefix;
  // Numbering from 100 keeps every name three digits long, so name order equals numeric order.
  for (int i = 0; i < 20; ++i) prefix.Folder("C:\\p\\f" + std::to_string(100 + i));
  auto platform = prefix.MakePlatform();
  std::vector<std::string> folders;
  EXPECT_EQ(ListSubfolders(*platform, "C:\\p", folders, [&] { return folders.size() == 2; }), 2);
  EXPECT_EQ(folders, (std::vector<std::string>{"C:\\p\\f100", "C:\\p\\f101"}));
}

// Empty members still get their separators, and multibyte UTF-8 text and multi-character
// separators pass through unchanged.
TEST(PathExpanderTest, JoinTexts) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(JoinTexts(Texts{}, "|"), "");
  EXPECT_EQ(JoinTexts(Texts{"a"}, "|"), "a");
  EXPECT_EQ(JoinTexts(Texts{"a", "", "c"}, "|"), "a||c");
  EXPECT_EQ(JoinTexts(Texts{"甲", "乙"}, ", "), "甲, 乙");
}

}  // namespace
}  // namespace qm
