#include "clean/clean_pass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clean/clean_fixture.h"
#include "scan/junk_scanner.h"
#include "support/found_items.h"
#include "support/recording_view.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

std::string Final(const std::string& megabytes, int itemsLeft = 0) {
  std::string text = "status 清理完成！  成功清理 " + megabytes + " MB垃圾";
  if (itemsLeft > 0) text += "，" + std::to_string(itemsLeft) + " 项未能清理";
  return text;
}

bool IsRunningReport(const std::string& call) {
  return call.starts_with("progress ") || call.starts_with("status 正在清理... ");
}

class CleanPassTest : public CleanFixture {
 protected:
  // One shown row per item list, ticked unless said otherwise; each item
  // carries what stands at its path now, as a scan would have seen it.
  struct Row {
    Texts items;
    int64_t bytes = 0;
    bool shown = true;
    bool ticked = true;
    bool recycleBin = false;
  };
  void SetRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      state_.ResultRows.push_back({.Type = "垃圾",
                                   .Path = row.items.empty() ? "" : row.items.front(),
                                   .Bytes = row.bytes,
                                   .FirstItem = state_.FoundItems.size(),
                                   .ItemCount = row.items.size(),
                                   .Deletes = row.items.size(),
                                   .Shown = row.shown,
                                   .Ticked = row.ticked,
                                   .RecycleBin = row.recycleBin});
      for (const std::string& path : row.items) state_.FoundItems.push_back(SeenNow(*platform_, path));
    }
  }
  // Runs the pass over `items`, all in one ticked row; returns what it did
  // besides the running progress reports.
  Texts Clean(const Texts& items, Platform* platform = nullptr) {
    SetRows({{items}});
    return Run(platform);
  }
  Texts Run(Platform* platform = nullptr) {
    CleanPass(state_, platform ? *platform : *platform_, view_);
    Texts outcome;
    for (const std::string& call : view_.Calls()) {
      if (!IsRunningReport(call)) outcome.push_back(call);
    }
    return outcome;
  }
  // The calls of a pass that cleaned its one row completely.
  static Texts Finished(const std::string& megabytes) {
    return {"button 0", "delete 0", Final(megabytes), "button 1"};
  }
  // The calls of a pass whose one row kept items.
  static Texts Kept(const std::string& megabytes, const std::string& rowSize,
                    const std::string& reason, int itemsLeft) {
    return {"button 0", "cell 0 1 " + rowSize + " KB", "reason 0 " + reason, "tick 0 0",
            Final(megabytes, itemsLeft), "button 1"};
  }
  std::string Item(const std::string& name) const { return std::string(kTemp) + "\\" + name; }

  AppState state_;
  RecordingView view_;
};

TEST_F(CleanPassTest, EmptyRowIsCleanedAtOnce) {
  EXPECT_EQ(Clean({}), Finished("0"));
  EXPECT_TRUE(state_.ResultRows.empty());
}

TEST_F(CleanPassTest, ProgressStartsAtOnceRisesAndEndsFull) {
  Texts items;
  for (int i = 1; i <= 12; ++i) {
    items.push_back(Item("f" + std::to_string(i) + ".tmp"));
    prefix_.FileOfSize(items.back(), kMiB);
  }
  SetRows({{items, 12 * kMiB}});
  EXPECT_EQ(Run(), Finished("12"));
  const Texts calls = view_.Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1], "progress 0 " + std::to_string(12 * kMiB));
  EXPECT_EQ(calls[2], "status 正在清理... 已清理 0 MB");
  int64_t last = 0;
  for (const std::string& call : calls) {
    if (!call.starts_with("progress ")) continue;
    int64_t done = std::stoll(call.substr(9));
    EXPECT_GE(done, last) << call;
    last = done;
  }
  EXPECT_EQ(last, 12 * kMiB);
  EXPECT_TRUE(prefix_.IsEmptyFolder(kTemp));
}

// The platform empties one huge folder slowly: the pass reports several
// times a second from inside it, without waiting for the folder's end.
class SlowEmptying : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  Removal EmptyFolder(const FoundItem&, const EmptyRules&, const RemovalProgress& progress,
                      const StopCheck&) override {
    for (int64_t step = 1; step <= 3; ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      progress(step * 1000);
    }
    return {.bytesRemoved = 3000};
  }
};

TEST_F(CleanPassTest, ProgressComesFromInsideOneLargeFolder) {
  prefix_.Folder(Item("huge"));
  SlowEmptying slow(*platform_);
  SetRows({{{Item("huge")}, 3000}});
  Run(&slow);
  Texts progress;
  for (const std::string& call : view_.Calls()) {
    if (call.starts_with("progress ")) progress.push_back(call);
  }
  EXPECT_EQ(progress, (Texts{"progress 0 3000", "progress 1000 3000", "progress 2000 3000",
                             "progress 3000 3000", "progress 3000 3000"}));
}

TEST_F(CleanPassTest, PathListedTwiceCountsOnce) {
  prefix_.FileOfSize(Item("a.tmp"), kMiB);
  prefix_.FileOfSize(Item("cache\\b.tmp"), kMiB);
  prefix_.FileOfSize(Item("cache\\sub\\c.tmp"), kMiB);
  // The folder's inner item is registered too, as a search one level down does.
  EXPECT_EQ(Clean({Item("a.tmp"), Item("cache"), Item("a.tmp"), Item("cache\\b.tmp"), Item("cache")}),
            Finished("3"));
  EXPECT_TRUE(prefix_.IsEmptyFolder(Item("cache"))) << "a cleaned folder stays, empty";
  EXPECT_FALSE(prefix_.Exists(Item("a.tmp")));
}

// What the scan saw at an item's path decides what the clean may do there: a
// file item is only deleted and a folder item only emptied, and only while it
// is still the same entry. Whatever stands there instead stays, untouched,
// with its reason; a name that vanished is not looked for in another spelling.
TEST_F(CleanPassTest, ItemThatChangedSinceTheScanStaysUntouched) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names ignore letter case";
#endif
  struct Case {
    const char* what;
    std::string item;                   // what the scan registered
    std::function<void()> change;       // what happened since
    std::string untouched;              // a file that must still be there
    std::string reason;                 // the row's reason; empty: the row went
  };
  const Case cases[] = {
      {"a vanished file, a folder of another spelling beside it", Item("setup.log"),
       [this] {
         fs::remove(Host(Item("setup.log")));
         prefix_.File(Item("SETUP.LOG\\inside.txt"), "keep");
       },
       Item("SETUP.LOG\\inside.txt"), ""},
      {"a file replaced by a folder", Item("x.tmp"),
       [this] {
         fs::remove(Host(Item("x.tmp")));
         prefix_.File(Item("x.tmp\\inside.txt"), "keep");
       },
       Item("x.tmp\\inside.txt"), "【其他】已变化"},
      {"a file replaced by another file", Item("y.tmp"),
       [this] {  // made before the old one goes, so it cannot reuse its inode
         prefix_.File(Item("y.new"), "another");
         fs::rename(Host(Item("y.new")), Host(Item("y.tmp")));
       },
       Item("y.tmp"), "【其他】已变化"},
      {"a folder replaced by a file", Item("cache"),
       [this] {
         RemoveHostTree(Host(Item("cache")));
         prefix_.File(Item("cache"), "keep");
       },
       Item("cache"), "【其他】已变化"},
      {"a folder replaced by another folder", Item("logs"),
       [this] {
         fs::rename(Host(Item("logs")), Host(Item("old-logs")));
         prefix_.File(Item("logs\\inside.txt"), "keep");
       },
       Item("logs\\inside.txt"), "【其他】已变化"},
  };
  prefix_.File(Item("setup.log"), "log");
  prefix_.File(Item("x.tmp"), "x");
  prefix_.File(Item("y.tmp"), "y");
  prefix_.File(Item("cache\\a.tmp"), "a");
  prefix_.File(Item("logs\\b.log"), "b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppState state;
    state.ResultRows.push_back({.Type = "垃圾", .Path = c.item, .Bytes = 1, .ItemCount = 1});
    state.FoundItems.push_back(SeenNow(*platform_, c.item));
    c.change();
    RecordingView view;
    CleanPass(state, *platform_, view);
    EXPECT_TRUE(prefix_.Exists(c.untouched));
    if (c.reason.empty()) {
      EXPECT_TRUE(state.ResultRows.empty());
    } else {
      EXPECT_THAT(view.Calls(), ::testing::Contains("reason 0 " + c.reason));
      EXPECT_EQ(Paths(state.FoundItems), Texts{c.item});
    }
  }
}

// A path that two rows list is cleaned once: the second row never looks for
// it again, and so never takes an entry of another spelling in its place.
TEST_F(CleanPassTest, PathListedByTwoRowsIsCleanedOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names ignore letter case";
#endif
  prefix_.FileOfSize(Item("a.tmp"), kMiB);
  prefix_.FileOfSize(Item("A.TMP"), kMiB);  // no rule found it
  SetRows({{{Item("a.tmp")}, kMiB}, {{Item("a.tmp")}, kMiB}});
  EXPECT_EQ(Run(), (Texts{"button 0", "delete 0", "delete 0", Final("1"), "button 1"}));
  EXPECT_FALSE(prefix_.Exists(Item("a.tmp")));
  EXPECT_TRUE(HostExists(Host(Item("A.TMP"))));
}

TEST_F(CleanPassTest, FoundFolderIsEmptiedInPlaceKeepingItsMode) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows folder has no POSIX mode to keep";
#endif
  prefix_.FileOfSize(Item("private\\a.tmp"), kMiB);
  prefix_.FileOfSize(Item("fwd\\b.tmp"), kMiB);
  prefix_.Chmod(Item("private"), 0700);
  EXPECT_EQ(Clean({Item("private"), "C:/Users/alice/AppData/Local/Temp/fwd"}), Finished("2"));
  EXPECT_TRUE(prefix_.IsEmptyFolder(Item("private")));
  EXPECT_TRUE(prefix_.IsEmptyFolder(Item("fwd")));
  EXPECT_EQ(fs::status(Host(Item("private"))).permissions(), fs::perms::owner_all);
}

TEST_F(CleanPassTest, DriveRootsAreRefusedAndNothingIsDeleted) {
  prefix_.FileOfSize(Item("a.tmp"), kMiB);
  prefix_.FileOfSize("C:\\pagefile.sys", kMiB);
  const std::string drive = Snapshot(Host("C:\\"));
  const Texts calls = Clean({"C:", "C:\\", "c:\\", "C:/", "C:\\\\", "C://", "C:\\/"});
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[2], "reason 0 【其他】");
  EXPECT_EQ(calls[4], Final("0", 7));
  EXPECT_EQ(Snapshot(Host("C:\\")), drive);
}

TEST_F(CleanPassTest, LinkInsideAJunkFolderGoesAndItsTargetStays) {
  QM_SKIP_WITHOUT_LINKS();
  prefix_.FileOfSize(Item("cache\\a.tmp"), kMiB);
  prefix_.Link(Item("cache\\documents"), Host("C:\\Users\\alice\\Documents"));
  prefix_.Link(Item("cache\\outside"), Outside());
  EXPECT_EQ(Clean({Item("cache")}), Finished("1"));
  EXPECT_TRUE(prefix_.IsEmptyFolder(Item("cache")));
}

TEST_F(CleanPassTest, FolderSwappedForALinkAfterTheScanIsNotFollowed) {
  QM_SKIP_WITHOUT_LINKS();
  // What the scan registered: files inside two folders, then the folders;
  // since then both folders were swapped for links to the canary.
  const Texts items = {Item("cache\\photo.jpg"), Item("logs\\keep\\photo.jpg"), Item("cache"),
                       Item("logs")};
  prefix_.Link(Item("cache"), Host("C:\\Users\\alice\\Desktop"));
  prefix_.Link(Item("logs"), Outside());
  EXPECT_EQ(Clean(items), Finished("0"));
  // The links themselves were the items: removed as links.
  EXPECT_FALSE(prefix_.Exists(Item("cache")));
  EXPECT_FALSE(prefix_.Exists(Item("logs")));
}

// Another program swaps the junk folder for a link just before it is emptied.
class SwapBeforeEmptying : public ForwardingPlatform {
 public:
  SwapBeforeEmptying(Platform& real, std::function<void()> swap)
      : ForwardingPlatform(real), swap_(std::move(swap)) {}
  Removal EmptyFolder(const FoundItem& item, const EmptyRules& rules,
                      const RemovalProgress& progress, const StopCheck& stop) override {
    if (swap_) std::exchange(swap_, nullptr)();
    return ForwardingPlatform::EmptyFolder(item, rules, progress, stop);
  }

 private:
  std::function<void()> swap_;
};

TEST_F(CleanPassTest, FolderSwappedForALinkDuringTheCleanIsNotFollowed) {
  QM_SKIP_WITHOUT_LINKS();
  prefix_.FileOfSize(Item("cache\\a.tmp"), kMiB);
  SwapBeforeEmptying swapping(*platform_, [this] {
    fs::rename(Host(Item("cache")), Host(Item("moved")));
    prefix_.Link(Item("cache"), Host("C:\\Users\\alice\\Documents"));
  });
  EXPECT_EQ(Clean({Item("cache")}, &swapping), Kept("0", "0", "【其他】已变化", 1));
  EXPECT_TRUE(prefix_.Exists(Item("moved\\a.tmp")));
}

// What went counts; what stayed keeps its row with the bytes that remain,
// the first reason met and the tick cleared, and the state keeps exactly it.
TEST_F(CleanPassTest, RowWhoseItemsDidNotAllGoStaysWithWhatRemainsAndWhy) {
  prefix_.FileOfSize(Item("ro\\a.tmp"), kMiB);
  prefix_.FileOfSize(Item("ro\\locked.dat"), kMiB);
  prefix_.Chmod(Item("ro\\locked.dat"), 0444);
  prefix_.FileOfSize(Item("dot\\a.tmp"), kMiB);
  prefix_.FileOfSize(Item("dot\\.lock"), kMiB);
  prefix_.FileOfSize(Item("locked.tmp"), kMiB);
  prefix_.Chmod(Item("locked.tmp"), 0444);
  prefix_.FileOfSize(Item("gone.tmp"), kMiB);

  EXPECT_EQ(Clean({Item("ro"), Item("dot"), Item("locked.tmp"), Item("gone.tmp")}),
            Kept("3", "3072", "【只读】", 3));
  EXPECT_TRUE(prefix_.Exists(Item("ro\\locked.dat")));
  EXPECT_TRUE(prefix_.Exists(Item("dot\\.lock")));
  EXPECT_TRUE(prefix_.Exists(Item("locked.tmp")));
  EXPECT_FALSE(prefix_.Exists(Item("ro\\a.tmp")));
  EXPECT_FALSE(prefix_.Exists(Item("dot\\a.tmp")));
  ASSERT_EQ(state_.ResultRows.size(), 1u);
  EXPECT_EQ(state_.ResultRows[0].Bytes, 3 * kMiB);
  EXPECT_FALSE(state_.ResultRows[0].Ticked);
  EXPECT_EQ(Paths(state_.FoundItems), (Texts{Item("ro"), Item("dot"), Item("locked.tmp")}));
}

// Unticked rows stay as they are, on disk and in the list; a second clean of
// what is left works on the rows still listed.
TEST_F(CleanPassTest, UntickedRowsStayAndASecondCleanTakesWhatIsLeft) {
  for (const char* name : {"a.tmp", "b.tmp", "c.tmp"}) prefix_.FileOfSize(Item(name), kMiB);
  SetRows({{{Item("a.tmp")}, kMiB}, {{Item("b.tmp")}, kMiB, true, false}, {{Item("c.tmp")}, kMiB}});
  EXPECT_EQ(Run(), (Texts{"button 0", "delete 0", "delete 1", Final("2"), "button 1"}));
  EXPECT_TRUE(prefix_.Exists(Item("b.tmp")));
  ASSERT_EQ(state_.ResultRows.size(), 1u);
  EXPECT_EQ(Paths(state_.FoundItems), Texts{Item("b.tmp")});
  EXPECT_EQ(state_.ResultRows[0].FirstItem, 0u);

  state_.ResultRows[0].Ticked = true;
  RecordingView second;
  CleanPass(state_, *platform_, second);
  EXPECT_EQ(second.Statuses().back(), "清理完成！  成功清理 1 MB垃圾");
  EXPECT_FALSE(prefix_.Exists(Item("b.tmp")));
  EXPECT_TRUE(state_.ResultRows.empty());
  EXPECT_TRUE(state_.FoundItems.empty());
}

// A row removed for measuring 0 bytes gives its items, but only what still
// holds nothing goes; a recycle bin never hides behind such a row.
TEST_F(CleanPassTest, HiddenZeroByteRowsTakeOnlyWhatHoldsNothing) {
  prefix_.File(Item("empty.tmp"));
  prefix_.File(Item("grown.tmp"), "written since the scan");
  prefix_.File(Item("cache\\empty.dat"));
  prefix_.File(Item("cache\\full.dat"), "bytes");
  prefix_.File("C:\\$RECYCLE.BIN\\S-1-5-21-1001\\$R1.txt");
  SetRows({{{Item("shown.tmp")}, 0},
           {{Item("empty.tmp"), Item("grown.tmp"), Item("cache")}, 0, false},
           {{"C:\\$RECYCLE.BIN\\S-1-5-21-1001"}, 0, false, true, true}});

  EXPECT_EQ(Run(), Finished("0"));
  EXPECT_FALSE(prefix_.Exists(Item("empty.tmp")));
  EXPECT_FALSE(prefix_.Exists(Item("cache\\empty.dat")));
  EXPECT_TRUE(prefix_.Exists(Item("grown.tmp")));
  EXPECT_TRUE(prefix_.Exists(Item("cache\\full.dat")));
  EXPECT_TRUE(prefix_.Exists("C:\\$RECYCLE.BIN\\S-1-5-21-1001\\$R1.txt"));
  EXPECT_TRUE(state_.ResultRows.empty());
}

TEST_F(CleanPassTest, SelectionTakesTickedRowsAndHiddenRowsButNoHiddenBinAndCountsTheShownOnes) {
  SetRows({{{"C:\\a", "C:\\b"}, 100},
           {{"C:\\c"}, 50, true, false},
           {{"C:\\d"}, 0, false},
           {{"C:\\$RECYCLE.BIN\\S-1"}, 0, false, true, true},
           {{"C:\\$RECYCLE.BIN\\S-2"}, INT64_MAX, true, true, true}});
  CleanSelection selection = SelectedForClean(state_);
  EXPECT_EQ(selection.items, 3u);
  EXPECT_EQ(selection.bytes, INT64_MAX) << "saturates instead of wrapping";
  EXPECT_TRUE(selection.recycleBin);
  state_.ResultRows.back().Ticked = false;
  EXPECT_FALSE(SelectedForClean(state_).recycleBin);
}

// Files and links below a host folder, links not followed.
size_t FilesBelow(const std::string& hostFolder) {
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(hostFolder)) {
    if (!entry.is_directory() || entry.is_symlink()) ++files;
  }
  return files;
}

// The question names what the clean really deletes of the rows it shows: each
// file, inside folders too, but no folder that is only emptied, no read-only
// file, which stays, and nothing of a row hidden for measuring 0 bytes, which
// the clean takes unseen. Each case is one row of a real scan.
TEST_F(CleanPassTest, QuestionCountsWhatTheCleanDeletesOfTheShownRows) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, int64_t>> files;  // below the case's folder; -1: read-only
    std::vector<const char*> folders;
    const char* rule;
    bool recycleBin;
    size_t counted;  // by the question
    size_t gone;     // files the clean deletes
  } cases[] = {
      {"a folder row with 3 files", {{"Cache\\a", 10}, {"Cache\\b", 20}, {"Cache\\Sub\\c", 30}}, {},
       "Cache<SDIR>", false, 3, 3},
      {"a folder only emptied", {{"Cache\\.keep", 5}}, {"Cache\\Empty", "Cache\\Sub\\Deeper"}, "Cache<SDIR>",
       false, 0, 0},
      {"a hidden 0-byte row", {{"empty.tmp", 0}}, {}, "*.tmp<SFIL>", false, 0, 1},
      {"a read-only file item", {{"a.log", 10}, {"ro.log", -1}}, {}, "*.log<SFIL>", false, 1, 1},
      {"a read-only file in a folder", {{"Cache\\a", 10}, {"Cache\\ro", -1}, {"Cache\\.dot\\d", 4}}, {},
       "Cache<SDIR>", false, 1, 1},
      {"the recycle bin, which keeps nothing", {{"Bin\\a", 10}, {"Bin\\ro", -1}, {"Bin\\.dot\\d", 4}}, {},
       "Bin<SDIR>", true, 3, 3},
  };
  ScanContext scan(state_, *platform_, view_);
  size_t counted = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string folder = std::string(kTemp) + "\\" + std::to_string(i) + "\\";
    for (const auto& [name, bytes] : cases[i].files) {
      prefix_.FileOfSize(folder + name, bytes < 0 ? 10 : bytes);
      if (bytes < 0) prefix_.Chmod(folder + name, 0444);
    }
    for (const char* name : cases[i].folders) prefix_.Folder(folder + name);
    scan.recycleBinRule = cases[i].recycleBin;
    EvaluateRule(scan, JunkRule{cases[i].what, folder, cases[i].rule, 1});
    const ResultRow& row = state_.ResultRows.back();
    EXPECT_EQ(row.Shown ? row.Deletes : 0, cases[i].counted) << cases[i].what;
    counted += cases[i].counted;
  }
  EXPECT_EQ(SelectedForClean(state_).items, counted);

  std::vector<size_t> before;
  for (size_t i = 0; i < std::size(cases); ++i) before.push_back(FilesBelow(Host(std::string(kTemp) + "\\" + std::to_string(i))));
  CleanPass(state_, *platform_, view_);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(before[i] - FilesBelow(Host(std::string(kTemp) + "\\" + std::to_string(i))), cases[i].gone)
        << cases[i].what;
  }
}

class RecycleBinTest : public CleanPassTest {
 protected:
  static constexpr char kBin[] = "C:\\$RECYCLE.BIN\\";
  void SetUp() override {
    CleanPassTest::SetUp();
    prefix_.FileOfSize(Bin("S-1-5-21-1001\\$RA1B2C3.tmp"), 9 * 1024);
    prefix_.FileOfSize(Bin("S-1-5-21-1002\\$RD4E5F6\\inner.doc"), 300 * 1024);
    prefix_.FileOfSize(Bin("S-1-5-21-1003\\$RG7H8I9.tmp"), 200 * 1024);
    prefix_.File(Bin("S-1-5-21-1003\\.hidden"), "deleted too");
  }
  static std::string Bin(const std::string& rest) { return kBin + rest; }
  // A bin row as the shipped rule gives it: its folder listed twice.
  static Row BinRow(const std::string& user, int64_t bytes) {
    return {{Bin(user), Bin(user)}, bytes, true, true, true};
  }
};

// Each bin item empties its own folder completely (hidden and read-only
// entries included) and counts what went there.
TEST_F(RecycleBinTest, EachBinRowEmptiesItsOwnFolderAndCountsIt) {
  prefix_.Chmod(Bin("S-1-5-21-1001\\$RA1B2C3.tmp"), 0444);
  SetRows({BinRow("S-1-5-21-1001", 9 * 1024), BinRow("S-1-5-21-1002", 300 * 1024),
           BinRow("S-1-5-21-1003", 200 * 1024 + 11)});
  EXPECT_EQ(Run(), (Texts{"button 0", "delete 0", "delete 0", "delete 0",
                          Final("0.497081"), "button 1"}));
  for (const char* user : {"S-1-5-21-1001", "S-1-5-21-1002", "S-1-5-21-1003"}) {
    EXPECT_TRUE(prefix_.IsEmptyFolder(Bin(user))) << user;
  }
}

TEST_F(RecycleBinTest, OnlyTheListedFolderIsEmptiedAndWhatStaysElsewhereCostsNothing) {
  QM_SKIP_WITHOUT_ODD_NAMES();
  // A name no Windows path can hold: invisible to the platform, so it stays.
  WriteHostFile(Host(Bin("S-1-5-21-1002")) + "/notes|v2.txt", "stays");
  SetRows({BinRow("S-1-5-21-1001", 9 * 1024), BinRow("S-1-5-21-1002", 300 * 1024)});
  EXPECT_EQ(Run(), (Texts{"button 0", "delete 0", "cell 0 1 0 KB", "reason 0 【其他】", "tick 0 0",
                          Final("0.301758", 1), "button 1"}));
  EXPECT_TRUE(prefix_.IsEmptyFolder(Bin("S-1-5-21-1001")));
  EXPECT_TRUE(prefix_.Exists(Bin("S-1-5-21-1003\\$RG7H8I9.tmp"))) << "never listed, never emptied";
}

// Files left in a host folder.
int CountFiles(const std::string& hostFolder) {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(hostFolder)) {
    count += entry.is_regular_file();
  }
  return count;
}

class StopTest : public CleanPassTest {
 protected:
  static constexpr int kFiles = 200;
  void SetUp() override {
    CleanPassTest::SetUp();
    prefix_.FileOfSize(Item("a.tmp"), kMiB);
    for (int i = 0; i < kFiles; ++i) prefix_.FileOfSize(Item("big\\f" + std::to_string(i)), 1000);
    prefix_.FileOfSize(Item("after.tmp"), kMiB);
  }
  // Requests the stop once the removal of "big" has deleted a quarter of it,
  // remembering how many files were left at that moment.
  void StopInsideTheRemoval(const std::function<void()>& requestStop) {
    view_.OnStopCheck([this, requestStop] {
      if (leftAtStop_ < 0 && CountFiles(Host(Item("big"))) <= kFiles * 3 / 4) {
        leftAtStop_ = CountFiles(Host(Item("big")));
        requestStop();
      }
    });
  }
  int leftAtStop_ = -1;
};

TEST_F(StopTest, StopInTheMiddleEndsThePassWithinOneFile) {
  StopInsideTheRemoval([this] { view_.RequestStop(); });
  EXPECT_EQ(Clean({Item("a.tmp"), Item("big"), Item("after.tmp")}), Texts{"button 0"});
  ASSERT_GT(leftAtStop_, 0) << "the stop came inside the removal";
  EXPECT_GE(CountFiles(Host(Item("big"))), leftAtStop_ - 1);
  EXPECT_TRUE(prefix_.Exists(Item("after.tmp"))) << "no item after the stop is touched";
  EXPECT_EQ(state_.FoundItems.size(), 3u);
}

TEST_F(StopTest, HalfRemovedFolderCountsWhatWent) {
  bool stop = false;
  StopInsideTheRemoval([&stop] { stop = true; });
  Removal removal =
      CleanItem(*platform_, SeenNow(*platform_, Item("big")), {}, {},
                [this, &stop] { return view_.StopRequested() || stop; });
  EXPECT_TRUE(removal.stopped);
  const int left = CountFiles(Host(Item("big")));
  EXPECT_LT(left, kFiles) << "what was deleted stays deleted";
  EXPECT_GT(left, 0);
  EXPECT_EQ(removal.bytesRemoved, (kFiles - left) * 1000);
}

}  // namespace
}  // namespace qm::testing

namespace qm::testing {
namespace {

// Rows of two places, each cleaned through its own place's platform; a place
// left out keeps every file, also those of its rows that measured 0 bytes.
TEST(CleanPlacesTest, EachRowGoesThroughItsPlaceAndALeftOutPlaceKeepsEverything) {
  TempPrefix running;
  TempPrefix idle;
  auto runningPlatform = running.MakePlatform();
  auto idlePlatform = idle.MakePlatform();
  const std::vector<ScanPlace> places = {{.Name = "running", .Platform = runningPlatform.get()},
                                         {.Name = "idle", .Platform = idlePlatform.get()}};
  for (TempPrefix* prefix : {&running, &idle}) {
    prefix->FileOfSize("C:\\Temp\\a.tmp", 100);
    prefix->File("C:\\Temp\\empty.tmp");
  }
  AppState state;
  state.FoundItems = {"C:\\Temp\\a.tmp", "C:\\Temp\\empty.tmp", "C:\\Temp\\a.tmp", "C:\\Temp\\empty.tmp"};
  state.ResultRows = {{.Type = "t", .Path = "C:\\Temp\\", .Bytes = 100, .FirstItem = 0, .ItemCount = 1, .Deletes = 1},
                      {.Type = "t", .Path = "", .FirstItem = 1, .ItemCount = 1, .Shown = false},
                      {.Type = "t", .Path = "C:\\Temp\\", .Bytes = 100, .FirstItem = 2, .ItemCount = 1,
                       .Deletes = 1, .Place = 1},
                      {.Type = "t", .Path = "", .FirstItem = 3, .ItemCount = 1, .Shown = false, .Place = 1}};
  const std::string before = Snapshot(running.Root());
  LeaveOutPlaces(state, {0});
  EXPECT_EQ(SelectedForClean(state).items, 1u);
  RecordingView view;

  CleanPass(state, places, view);

  EXPECT_EQ(Snapshot(running.Root()), before);
  EXPECT_FALSE(idle.Exists("C:\\Temp\\a.tmp"));
  EXPECT_FALSE(idle.Exists("C:\\Temp\\empty.tmp"));
  ASSERT_EQ(state.ResultRows.size(), 1u) << "the left-out place's shown row stays";
  EXPECT_EQ(state.ResultRows[0].Place, 0u);
  EXPECT_EQ(view.Statuses().back(), "清理完成！  成功清理 9.53674e-005 MB垃圾");
}

}  // namespace
}  // namespace qm::testing
