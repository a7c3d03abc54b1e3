#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <filesystem>

#include "platform/platform.h"
#include "prefix_fixture.h"
#include "support/refused_listing.h"

namespace qm::testing {
namespace {

using FilesTest = PrefixTest;

TEST_F(FilesTest, AttributesAndSizesOfEntries) {
  QM_SKIP_WITHOUT_LINKS();
  prefix.File("C:\\Users\\alice\\note.txt", "hello");
  prefix.File("C:\\Users\\alice\\locked.txt", "ro");
  prefix.Chmod("C:\\Users\\alice\\locked.txt", 0444);
  prefix.File("C:\\Users\\alice\\.profile", "x");
  prefix.Folder("C:\\Users\\alice\\.cache");
  prefix.Link("C:\\Users\\alice\\to-outside", Outside());
  prefix.Link("C:\\Users\\alice\\to-file", Outside() + "/canary.txt");

  struct Case {
    std::string path;
    int attributes;
    int64_t size;
  };
  const Case cases[] = {
      {"C:\\Users\\alice", kAttrDirectory, 0},
      {"C:\\Users\\alice\\", kAttrDirectory, 0},
      {"C:\\Users\\alice\\note.txt", kAttrArchive, 5},
      {"c:/users/ALICE/Note.TXT", kAttrArchive, 5},
      {"C:\\Users\\alice\\locked.txt", kAttrArchive | kAttrReadOnly, 2},
      {"C:\\Users\\alice\\.profile", kAttrArchive | kAttrHidden, 1},
      {"C:\\Users\\alice\\.cache", kAttrDirectory | kAttrHidden, 0},
      {"C:\\Users\\alice\\to-outside", 0, 0},  // a link: no folder, no size
      {"C:\\Users\\alice\\to-file", 0, 0},
      {"C:\\", kAttrDirectory, 0},
      {"C:", kAttrDirectory, 0},
      {"C:\\Users\\.\\alice\\..\\alice\\\\note.txt", kAttrArchive, 5},
      {"C:\\Users\\alice\\note.txt\\", -1, -1},  // a file is no folder
      {"C:\\Users\\alice\\missing.txt", -1, -1},
      {"C:\\Users\\alice\\to-outside\\canary.txt", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform->Attributes(c.path), c.attributes) << c.path;
    EXPECT_EQ(platform->FileSize(c.path), c.size) << c.path;
    EXPECT_EQ(platform->Exists(c.path), c.attributes != -1) << c.path;
  }
}

TEST_F(FilesTest, ExactNameWinsOverOtherLetterCase) {
  if (UnderWine()) GTEST_SKIP() << "Wine matches a name ignoring letter case even when asked for it exactly";
  prefix.File("C:\\Temp\\Log.txt", "exact");
  prefix.File("C:\\Temp\\log.txt", "other case");
  EXPECT_EQ(platform->FileSize("C:\\temp\\Log.txt"), 5);
  EXPECT_EQ(platform->FileSize("C:\\TEMP\\log.txt"), 10);
  // Neither spelling exists: the first by bytes ("Log.txt") answers.
  EXPECT_EQ(platform->FileSize("C:\\Temp\\LOG.TXT"), 5);
}

TEST_F(FilesTest, ParentFolderIsClampedAtTheDriveRoot) {
  prefix.File("C:\\top.txt", "top");
  EXPECT_EQ(platform->FileSize("C:\\..\\top.txt"), 3);
  EXPECT_EQ(platform->FileSize("C:\\..\\..\\a\\..\\..\\top.txt"), 3);
  EXPECT_FALSE(platform->Exists("C:\\..\\outside\\canary.txt"));
  EXPECT_FALSE(platform->Exists("C:\\..\\drive_c\\top.txt"));
}

TEST_F(FilesTest, SparseFileOfFiveGibibytesMeasuresFiveGibibytes) {
  constexpr int64_t kFiveGiB = int64_t{5} << 30;
  prefix.Folder("C:\\big");
  prefix.File("C:\\big\\disk.img");
  std::filesystem::resize_file(prefix.Host("C:\\big\\disk.img"), kFiveGiB);

  EXPECT_EQ(platform->FileSize("C:\\big\\disk.img"), kFiveGiB);
  FindEntry entry;
  ASSERT_TRUE(platform->FindFirst("C:\\big\\*.img", FindFilter::kNonFolders).Next(&entry));
  EXPECT_EQ(entry.size, kFiveGiB);
  EXPECT_EQ(platform->FolderSize("C:\\big"), kFiveGiB);
}

TEST_F(FilesTest, FindFirstFiltersMatchesAndSortsIgnoringCase) {
  QM_SKIP_WITHOUT_LINKS();
  prefix.File("C:\\d\\b.log", "bb");
  prefix.File("C:\\d\\A.LOG", "a");
  prefix.File("C:\\d\\c.txt");
  prefix.File("C:\\d\\README");
  prefix.Folder("C:\\d\\Sub");
  prefix.Folder("C:\\d\\another");
  prefix.Link("C:\\d\\link", Outside());

  using NameList = std::vector<std::string>;
  struct Case {
    std::string pattern;
    FindFilter filter;
    NameList expected;
  };
  const Case cases[] = {
      {"C:\\d\\*", FindFilter::kAny,
       {".", "..", "A.LOG", "another", "b.log", "c.txt", "link", "README", "Sub"}},
      {"C:\\d\\*.*", FindFilter::kNonFolders, {"A.LOG", "b.log", "c.txt", "link", "README"}},
      {"C:\\d\\*.*", FindFilter::kFolders, {".", "..", "another", "Sub"}},
      {"c:/D/*.log", FindFilter::kNonFolders, {"A.LOG", "b.log"}},
      {"C:\\d\\?.*", FindFilter::kNonFolders, {"A.LOG", "b.log", "c.txt"}},
      {"C:\\d\\sub", FindFilter::kFolders, {"Sub"}},
      {"C:\\d\\sub", FindFilter::kNonFolders, {}},
      {"C:\\d\\*.", FindFilter::kNonFolders, {"link", "README"}},
      {"C:\\d\\*.zip", FindFilter::kAny, {}},
      {"C:\\missing\\*", FindFilter::kAny, {}},
      {"C:\\d\\", FindFilter::kAny, {}},
      {"C:\\d\\a|*", FindFilter::kAny, {}},
      {"C:\\d\\link\\*", FindFilter::kAny, {}},  // no search through a link
      {"C:\\*", FindFilter::kFolders, {".", "..", "d"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Names(platform->FindFirst(c.pattern, c.filter)), c.expected) << c.pattern;
  }

  FileSearch search = platform->FindFirst("C:\\d\\*.log", FindFilter::kNonFolders);
  FindEntry entry;
  ASSERT_TRUE(search.Next(&entry));
  EXPECT_EQ(entry.name, "A.LOG");
  EXPECT_EQ(entry.attributes, kAttrArchive);
  EXPECT_EQ(entry.size, 1);
  search.Close();
  EXPECT_FALSE(search.Next(&entry));
  EXPECT_TRUE(platform->Exists("C:\\d\\*.LOG"));
  EXPECT_FALSE(platform->Exists("C:\\d\\*.zip"));
}

// Names no Windows path can hold must never surface, match or be removed:
// "x|C:\windows" would otherwise become two paths.
// A folder the system refuses to list (as Windows refuses an ordinary user
// C:\Windows\Temp) gives an empty search that says so; a missing folder's
// empty search says nothing of the kind.
TEST_F(FilesTest, ARefusedListingIsAnEmptySearchThatSaysSo) {
  prefix.File("C:\\windows\\Temp\\a.tmp", "x");
  prefix.File("C:\\windows\\Other\\b.tmp", "y");
  RefusedListing refused(prefix, "C:\\windows\\Temp");
  for (FindFilter filter : {FindFilter::kAny, FindFilter::kNonFolders, FindFilter::kFolders}) {
    FileSearch search = platform->FindFirst("C:\\windows\\Temp\\*.*", filter);
    FindEntry entry;
    EXPECT_TRUE(search.WasRefused());
    EXPECT_FALSE(search.Next(&entry));
  }
  EXPECT_EQ(platform->FolderSize("C:\\windows\\Temp"), 0);
  FileSearch other = platform->FindFirst("C:\\windows\\Other\\*.tmp", FindFilter::kNonFolders);
  FindEntry entry;
  EXPECT_FALSE(other.WasRefused());
  ASSERT_TRUE(other.Next(&entry));
  EXPECT_EQ(entry.name, "b.tmp");
  EXPECT_FALSE(platform->FindFirst("C:\\windows\\Missing\\*.*", FindFilter::kAny).WasRefused());
}

TEST_F(FilesTest, NamesWindowsCannotHoldAreInvisible) {
  QM_SKIP_WITHOUT_ODD_NAMES();
  const std::string folder = prefix.Host("C:\\odd");
  const std::string oddNames[] = {"x|C:", "back\\slash", "colon:name", "bad\xFFutf8", "tab\tname",
                                  "what?"};
  for (const auto& name : oddNames) WriteHostFile(folder + "/" + name, "0123456789");
  WriteHostFile(folder + "/back\\slash.d/inner.txt", "0123456789");
  prefix.File("C:\\odd\\plain.txt", "12");

  EXPECT_EQ(Names(platform->FindFirst("C:\\odd\\*", FindFilter::kAny)),
            (std::vector<std::string>{".", "..", "plain.txt"}));
  EXPECT_FALSE(platform->Exists("C:\\odd\\x|C:"));
  EXPECT_FALSE(platform->DeleteFile("C:\\odd\\x|C:"));
  EXPECT_FALSE(platform->Exists("C:\\odd\\back\\slash"));  // two components, neither there
  EXPECT_EQ(platform->FolderSize("C:\\odd"), 2);

  EXPECT_EQ(platform->EmptyFolder("C:\\odd", {}).reason, StayReason::kOther);  // the odd names stay
  EXPECT_FALSE(HostExists(folder + "/plain.txt"));
  for (const auto& name : oddNames) EXPECT_TRUE(HostExists(folder + "/" + name)) << name;
  EXPECT_TRUE(HostExists(folder + "/back\\slash.d/inner.txt"));
}

TEST_F(FilesTest, LinksAreEntriesNeverRoutes) {
  QM_SKIP_WITHOUT_LINKS();
  const std::string before = Snapshot(Outside());
  prefix.Link("C:\\d\\to-folder", Outside());
  prefix.Link("C:\\d\\to-file", Outside() + "/canary.txt");
  prefix.Link("C:\\d\\dangling", Outside() + "/nothing");

  EXPECT_EQ(platform->FolderSize("C:\\d\\to-folder"), 0);
  EXPECT_EQ(platform->FolderSize("C:\\d"), 0);
  std::string bytes;
  EXPECT_FALSE(platform->ReadFile("C:\\d\\to-file", &bytes));
  EXPECT_EQ(platform->EmptyFolder("C:\\d\\to-folder", {}).reason, StayReason::kOther);

  // Deleting a link removes the link only.
  EXPECT_TRUE(platform->DeleteFile("C:\\d\\to-folder"));
  EXPECT_TRUE(platform->DeleteFile("C:\\d\\TO-FILE"));
  EXPECT_TRUE(platform->DeleteFile("C:\\d\\dangling"));
  EXPECT_EQ(Names(platform->FindFirst("C:\\d\\*", FindFilter::kNonFolders)), std::vector<std::string>{});
  EXPECT_EQ(Snapshot(Outside()), before);
}

TEST_F(FilesTest, DeleteFileFollowsWindows) {
  prefix.File("C:\\d\\gone.tmp", "x");
  prefix.File("C:\\d\\locked.tmp", "x");
  prefix.Chmod("C:\\d\\locked.tmp", 0444);
  prefix.Folder("C:\\d\\folder");

  EXPECT_TRUE(platform->DeleteFile("C:\\D\\GONE.TMP"));
  EXPECT_FALSE(HostExists(prefix.Host("C:\\d\\gone.tmp")));
  EXPECT_FALSE(platform->DeleteFile("C:\\d\\gone.tmp"));
  EXPECT_FALSE(platform->DeleteFile("C:\\d\\locked.tmp"));  // read-only, even for root
  EXPECT_TRUE(HostExists(prefix.Host("C:\\d\\locked.tmp")));
  EXPECT_FALSE(platform->DeleteFile("C:\\d\\folder"));
  EXPECT_TRUE(HostExists(prefix.Host("C:\\d\\folder")));
  EXPECT_FALSE(platform->DeleteFile("C:\\"));
}

// While the clean holds the listings, a name missing in its exact spelling is
// looked for in the folder's listing read once: a name that appears later in
// another letter case is not seen until the hold ends. This is what keeps a
// clean of many vanished items in one folder from listing it once per item.
TEST_F(FilesTest, HeldListingsReadAFolderOnceForOtherLetterCases) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows looks names up ignoring letter case itself and holds no listings";
#endif
  prefix.File("C:\\d\\Early.tmp", "e");
  platform->HoldListings(true);
  EXPECT_EQ(platform->FileSize("C:\\d\\missing.tmp"), -1);  // the folder is read here
  prefix.File("C:\\d\\Late.tmp", "l");
  EXPECT_EQ(platform->FileSize("C:\\d\\EARLY.TMP"), 1);
  EXPECT_EQ(platform->FileSize("C:\\d\\late.tmp"), -1);
  EXPECT_EQ(platform->FileSize("C:\\d\\Late.tmp"), 1) << "exact names are always looked up";
  EXPECT_TRUE(platform->DeleteFile("C:\\d\\Early.tmp"));
  EXPECT_EQ(platform->FileSize("C:\\d\\early.tmp"), -1) << "a listed name gone since is missing";
  platform->HoldListings(false);
  EXPECT_EQ(platform->FileSize("C:\\d\\late.tmp"), 1);
}

// While the listings are held, the clean keeps the folder of the file it
// deleted last open for the next file named in the same folder: files of the
// same name in folders taken in turns each go from their own folder, and once
// the hold ends a folder put in the place of another is looked up afresh.
TEST_F(FilesTest, HeldDeletionsTakeEachFileFromItsOwnFolder) {
  for (const char* path : {"C:\\a\\x.tmp", "C:\\a\\y.tmp", "C:\\b\\x.tmp", "C:\\a\\sub\\x.tmp"}) {
    prefix.File(path, "x");
  }
  platform->HoldListings(true);
  EXPECT_TRUE(platform->DeleteFile("C:\\a\\x.tmp"));
  EXPECT_TRUE(HostExists(prefix.Host("C:\\b\\x.tmp")));
  EXPECT_TRUE(platform->DeleteFile("C:\\b\\x.tmp"));
  EXPECT_TRUE(HostExists(prefix.Host("C:\\a\\sub\\x.tmp")));
  EXPECT_FALSE(platform->DeleteFile("C:\\a\\x.tmp")) << "gone already";
  EXPECT_TRUE(platform->DeleteFile("C:\\A\\Y.TMP"));
  EXPECT_TRUE(platform->DeleteFile("C:\\a\\sub\\x.tmp"));
  platform->HoldListings(false);

  prefix.File("C:\\c\\z.tmp", "z");
  platform->HoldListings(true);
  EXPECT_FALSE(platform->DeleteFile("C:\\c\\none.tmp"));  // opens C:\c
  platform->HoldListings(false);
  ASSERT_EQ(std::rename(prefix.Host("C:\\c").c_str(), prefix.Host("C:\\old").c_str()), 0);
  prefix.File("C:\\c\\z.tmp", "new");
  EXPECT_TRUE(platform->DeleteFile("C:\\c\\z.tmp"));
  EXPECT_FALSE(HostExists(prefix.Host("C:\\c\\z.tmp")));
  EXPECT_TRUE(HostExists(prefix.Host("C:\\old\\z.tmp")));
}

// While a scan holds the listings, a folder found in another letter case is
// opened by its stored name, and a folder searched twice is listed once. A
// link put in a remembered folder's place is still never followed, and each
// entry of a reused listing is looked at afresh.
TEST_F(FilesTest, HeldListingsNeverLeadThroughALinkOrToAGoneFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows looks names up ignoring letter case itself and holds no listings";
#endif
  QM_SKIP_WITHOUT_LINKS();
  prefix.File("C:\\users\\bob\\Temp\\a.tmp", "abc");
  prefix.File("C:\\users\\bob\\Temp\\b.tmp", "de");
  prefix.Folder("C:\\users\\bob\\Temp\\sub");
  platform->HoldListings(true);
  EXPECT_EQ(platform->FileSize("C:\\Users\\Bob\\Temp\\a.tmp"), 3);
  EXPECT_EQ(platform->HostPath("C:\\Users\\Bob\\Temp\\missing\\x"),
            prefix.Host("C:\\users\\bob\\Temp") + "/missing/x");
  EXPECT_EQ(Names(platform->FindFirst("C:\\Users\\Bob\\Temp\\*", FindFilter::kFolders)),
            (std::vector<std::string>{".", "..", "sub"}));
  std::filesystem::remove(prefix.Host("C:\\users\\bob\\Temp\\b.tmp"));
  EXPECT_EQ(Names(platform->FindFirst("C:\\Users\\Bob\\Temp\\*", FindFilter::kNonFolders)),
            std::vector<std::string>{"a.tmp"});
  // A folder missing in every letter case stays missing while held.
  EXPECT_EQ(platform->FolderSize("C:\\Users\\Bob\\Cache\\x"), 0);
  prefix.File("C:\\users\\bob\\Cache\\x\\new.tmp", "new");
  EXPECT_EQ(platform->FileSize("C:\\Users\\Bob\\Cache\\x\\new.tmp"), -1);

  std::filesystem::rename(prefix.Host("C:\\users\\bob"), prefix.Root() + "/moved");
  std::filesystem::create_directory_symlink(Outside(), prefix.Host("C:\\users\\bob"));
  WriteHostFile(Outside() + "/Temp/a.tmp", "outside");
  EXPECT_EQ(platform->FileSize("C:\\Users\\Bob\\Temp\\a.tmp"), -1);
  EXPECT_TRUE(Names(platform->FindFirst("C:\\Users\\Bob\\Temp\\*", FindFilter::kAny)).empty());
  EXPECT_EQ(platform->FolderSize("C:\\Users\\Bob\\Temp"), 0);
  EXPECT_FALSE(platform->DeleteFile("C:\\Users\\Bob\\Temp\\a.tmp"));
  platform->HoldListings(false);
  EXPECT_TRUE(HostExists(Outside() + "/Temp/a.tmp"));
  std::filesystem::remove(prefix.Host("C:\\users\\bob"));
  std::filesystem::rename(prefix.Root() + "/moved", prefix.Host("C:\\users\\bob"));
  EXPECT_EQ(platform->FileSize("C:\\Users\\Bob\\Cache\\x\\new.tmp"), 3) << "seen once released";
}

TEST_F(FilesTest, ReadFileOpensForWriting) {
  prefix.File("C:\\rules.bin", std::string("a\0b\xFF", 4));
  prefix.File("C:\\locked.bin", "x");
  prefix.Chmod("C:\\locked.bin", 0444);
  std::string bytes;
  ASSERT_TRUE(platform->ReadFile("C:\\RULES.bin", &bytes));
  EXPECT_EQ(bytes, std::string("a\0b\xFF", 4));
  EXPECT_FALSE(platform->ReadFile("C:\\locked.bin", &bytes));
  EXPECT_FALSE(platform->ReadFile("C:\\", &bytes));
  EXPECT_FALSE(platform->ReadFile("C:\\missing", &bytes));
}

// Every service fails cleanly on paths it cannot serve, and touches nothing.
TEST_F(FilesTest, BadPathsFailEveryServiceAndTouchNothing) {
  QM_SKIP_WITHOUT_LINKS();
  prefix.File("C:\\keep\\file.txt", "keep");
  prefix.Link("C:\\keep\\link", Outside());
  const std::string before = Snapshot(prefix.Root());
  const std::string badPaths[] = {
      "",
      "keep\\file.txt",               // no drive
      "\\\\server\\share\\file.txt",  // a network path
      "Q:\\keep\\file.txt",           // an unmapped drive
      "1:\\keep",
      "C:\\..\\outside\\canary.txt",  // climbing above the root stays inside
      "C:\\..\\..\\..\\outside",
      "C:\\keep\\file.txt|C:\\keep",  // a name no Windows path can hold
      "C:\\keep\\link\\canary.txt",   // through a link
      "C:\\keep\\link\\deep",
      "C:\\keep\\file.txt\\",         // a file named as a folder
  };
  for (const auto& path : badPaths) {
    std::string bytes;
    EXPECT_FALSE(platform->Exists(path)) << path;
    EXPECT_EQ(platform->Attributes(path), -1) << path;
    EXPECT_EQ(platform->FileSize(path), -1) << path;
    EXPECT_EQ(Names(platform->FindFirst(path + "\\*", FindFilter::kAny)), std::vector<std::string>{})
        << path;
    EXPECT_FALSE(platform->DeleteFile(path)) << path;
    EXPECT_EQ(platform->EmptyFolder(path, {}).bytesRemoved, 0) << path;
    EXPECT_FALSE(platform->ReadFile(path, &bytes)) << path;
    EXPECT_EQ(platform->FolderSize(path), 0) << path;
  }
  EXPECT_EQ(Snapshot(prefix.Root()), before);
}

}  // namespace
}  // namespace qm::testing

namespace qm::testing {
namespace {

// Where "<USER>" rules look: a drive path whose last folder is the user's, as
// the shell reports it on Windows (under Wine "C:\users\<name>").
TEST(SystemFactsTest, ProfileFolderIsADrivePathOfTheUser) {
  std::unique_ptr<Platform> platform = Platform::FromEnvironment();
  const std::string name = platform->UserName();
  if (name.empty()) GTEST_SKIP() << "no usable user name here";
  const std::string folder = platform->ProfileFolder();
  ASSERT_GT(folder.size(), 3u);
  EXPECT_EQ(folder[1], ':');
  EXPECT_EQ(folder[2], '\\');
  const std::string last = folder.substr(folder.find_last_of('\\') + 1);
  EXPECT_TRUE(std::equal(last.begin(), last.end(), name.begin(), name.end(),
                         [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      << folder << " for " << name;
}

}  // namespace
}  // namespace qm::testing
