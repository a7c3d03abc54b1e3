// The leftovers place scanned and cleaned on a made-up home in a temporary
// folder: an uninstalled game's prefix goes with its saves kept aside, its
// shader cache goes, installed games and everything outside stay byte for
// byte, and Wine's links out of the prefix are never followed.
#include "clean/clean_pass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/posix/leftover_host.h"
#include "scan/leftover_scan.h"
#include "scan/sizes.h"
#include "support/fixture_home.h"
#include "support/folder_held_open.h"
#include "support/private_mounts.h"
#include "support/recording_view.h"
#include "support/scoped_env.h"
#include "support/temp_prefix.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// Files and links below a host folder, links not followed.
size_t NamesBelow(const std::string& hostFolder) {
  size_t names = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(hostFolder)) {
    if (!entry.is_directory() || entry.is_symlink()) ++names;
  }
  return names;
}

class LeftoverCleanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    home_ = root_ + "/home";
    steamapps_ = home_ + "/.local/share/Steam/steamapps";
    WriteHostFile(steamapps_ + "/appmanifest_620.acf", "\"AppState\"\n{\n\t\"name\"\t\"Portal 2\"\n}\n");
    for (const char* id : {"620", "377160"}) {
      const std::string prefix = steamapps_ + "/compatdata/" + id + "/pfx";
      MakeHostPrefix(prefix, {"steamuser"});
      WriteHostFile(prefix + "/drive_c/users/steamuser/Documents/My Games/save1.sav", std::string(3000, 's'));
      WriteHostFile(prefix + "/drive_c/users/steamuser/AppData/Roaming/game.ini", "volume=7\n");
      WriteHostFile(prefix + "/drive_c/windows/system32/big.dll", std::string(50000, 'd'));
      WriteHostFile(steamapps_ + "/compatdata/" + id + "/version", "8.0\n");
      WriteHostFile(steamapps_ + "/shadercache/" + id + "/fozpipelinesv6/steam.foz", std::string(7000, 'f'));
      // A drive out of the prefix, as users add them.
      fs::create_directory_symlink(root_ + "/outside", prefix + "/dosdevices/d:");
    }
    WriteHostFile(root_ + "/outside/precious.txt", "never follow a link here");
    WriteHostFile(home_ + "/.local/share/applications/Fallout 4.desktop",
                  "[Desktop Entry]\nName=Fallout 4\nExec=steam steam://rungameid/377160\n");
    saves_ = steamapps_ + "/compatdata/377160/pfx/drive_c/users/steamuser";
    savesBefore_ = Snapshot(saves_);
    installedBefore_ = Snapshot(steamapps_ + "/compatdata/620") + Snapshot(steamapps_ + "/shadercache/620");
    outsideBefore_ = Snapshot(root_ + "/outside");
  }
  void TearDown() override {
    EXPECT_EQ(Snapshot(steamapps_ + "/compatdata/620") + Snapshot(steamapps_ + "/shadercache/620"),
              installedBefore_);
    EXPECT_EQ(Snapshot(root_ + "/outside"), outsideBefore_);
    RemoveHostTree(root_);
  }

  // Scans the leftovers place, then cleans with the rows `alsoTicked` ticked
  // besides the scan's own ticks; `between` runs after the scan.
  void ScanAndClean(const std::vector<int>& alsoTicked = {}, const std::function<void()>& between = {}) {
    ScopedEnv data("XDG_DATA_HOME", (root_ + "/data").c_str());
    platform_ = LeftoverPlatformAt(home_);
    ASSERT_NE(platform_->Leftovers(), nullptr);
    ScanContext scan(state_, *platform_, view_);
    ASSERT_TRUE(ScanLeftovers(scan, *platform_->Leftovers()));
    rows_ = view_.Rows();
    for (int row : alsoTicked) state_.ResultRows[row].Ticked = true;
    scanned_ = state_.ResultRows;
    question_ = SelectedForClean(state_);
    if (between) between();
    CleanPass(state_, *platform_, view_);
  }

  std::string Kept() const { return root_ + "/data/quillmoder/kept-saves/377160 Fallout 4"; }

  std::string root_, home_, steamapps_, saves_;
  std::string savesBefore_, installedBefore_, outsideBefore_;
  std::unique_ptr<Platform> platform_;
  AppState state_;
  RecordingView view_;
  std::vector<std::array<std::string, 3>> rows_;
  std::vector<ResultRow> scanned_;
  CleanSelection question_;
};

TEST_F(LeftoverCleanTest, TheGoneGamesPrefixGoesButItsSavesAreKeptByteForByte) {
  const std::string compat = steamapps_ + "/compatdata/377160";
  // The question counts the files and links that go: the prefix's but its saves, and the shader cache's.
  const size_t goes = NamesBelow(compat) - NamesBelow(saves_) + NamesBelow(steamapps_ + "/shadercache/377160");
  ScanAndClean();
  EXPECT_EQ(question_.items, goes);
  EXPECT_EQ(rows_, (std::vector<std::array<std::string, 3>>{
                       {"已卸载游戏的前缀：Fallout 4（保留存档 2.9 KB，移到 " + root_ +
                            "/data/quillmoder/kept-saves/377160 Fallout 4/）",
                        "48.832 KB", compat},
                       {"已卸载游戏的存档（连同存档删除）：Fallout 4", "2.93848 KB", saves_},
                       {"已卸载游戏的着色器缓存：Fallout 4", "6.83594 KB", steamapps_ + "/shadercache/377160"},
                   }));
  ASSERT_EQ(scanned_.size(), 3u);
  EXPECT_EQ(scanned_[0].Bytes, 50000 + 4);  // the prefix without its saves
  EXPECT_TRUE(scanned_[0].Ticked);
  EXPECT_FALSE(scanned_[1].Ticked);
  EXPECT_TRUE(scanned_[2].Ticked);
  EXPECT_EQ(question_.games, std::vector<std::string>{"Fallout 4"});
  EXPECT_TRUE(question_.savesKept);
  EXPECT_FALSE(question_.savesDeleted);

  EXPECT_FALSE(HostExists(compat));
  EXPECT_FALSE(HostExists(steamapps_ + "/shadercache/377160"));
  EXPECT_EQ(Snapshot(Kept()), savesBefore_);
  // The saves' own row goes too: they are no longer there but kept.
  EXPECT_TRUE(view_.Rows().empty());
  EXPECT_TRUE(state_.ResultRows.empty());
}

TEST_F(LeftoverCleanTest, TheSecondRowTakesTheSavesToo) {
  ScanAndClean({1});
  EXPECT_TRUE(question_.savesDeleted);
  EXPECT_FALSE(question_.savesKept);
  EXPECT_FALSE(HostExists(steamapps_ + "/compatdata/377160"));
  EXPECT_FALSE(HostExists(Kept()));
  EXPECT_TRUE(view_.Rows().empty());
}

TEST_F(LeftoverCleanTest, WhenTheSavesCannotBeMovedNothingOfThePrefixGoes) {
  WriteHostFile(root_ + "/data/quillmoder", "a file where the folder should be");
  const std::string before = Snapshot(steamapps_ + "/compatdata/377160");
  ScanAndClean();
  EXPECT_EQ(Snapshot(steamapps_ + "/compatdata/377160"), before);
  EXPECT_FALSE(HostExists(steamapps_ + "/shadercache/377160"));  // the cache holds no saves
  ASSERT_EQ(view_.Rows().size(), 2u);
  EXPECT_EQ(view_.Rows()[0][2], steamapps_ + "/compatdata/377160");
}

TEST_F(LeftoverCleanTest, AGameWhoseWineStartedAfterTheScanKeepsAllItsLeftovers) {
  const std::string compat = steamapps_ + "/compatdata/377160", cache = steamapps_ + "/shadercache/377160";
  const std::string before = Snapshot(compat) + Snapshot(cache);
  std::unique_ptr<FolderHeldOpen> wine;
  ScanAndClean({}, [&] {
    wine = std::make_unique<FolderHeldOpen>(compat + "/pfx");
    ASSERT_TRUE(wine->Held());
  });
  EXPECT_EQ(Snapshot(compat) + Snapshot(cache), before);
  EXPECT_FALSE(HostExists(Kept()));
  // The rows stay with what they hold, and say why.
  const std::vector<std::array<std::string, 3>> rows = view_.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1], "48.832 KB");
  EXPECT_EQ(rows[2][1], "6.83594 KB");
  const std::vector<std::string> calls = view_.Calls();
  for (const char* call : {"reason 0 【正在使用】Wine 正在运行", "reason 2 【正在使用】Wine 正在运行"}) {
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
  }
  EXPECT_EQ(view_.Statuses().back(), "清理完成！  成功清理 " + MegabytesText(0) + " MB垃圾，2 项未能清理");
}

// A leftover, or the saves of one, swapped for another entry between the scan
// and the clean: what the clean finds there is not what the scan measured.
enum class Swap { kFolder, kLink, kFile };
enum class Swapped { kPrefix, kSaves, kShaderCache };
struct SwapCase {
  Swapped what;
  Swap swap;
};

std::string SwapName(const ::testing::TestParamInfo<SwapCase>& info) {
  const char* what[] = {"Prefix", "Saves", "ShaderCache"};
  const char* swap[] = {"ByFolder", "ByLink", "ByFile"};
  return std::string(what[static_cast<int>(info.param.what)]) + swap[static_cast<int>(info.param.swap)];
}

class LeftoverSwapTest : public LeftoverCleanTest, public ::testing::WithParamInterface<SwapCase> {
 protected:
  std::string PathOf(Swapped what) const {
    switch (what) {
      case Swapped::kPrefix:
        return steamapps_ + "/compatdata/377160";
      case Swapped::kSaves:
        return saves_;
      case Swapped::kShaderCache:
        break;
    }
    return steamapps_ + "/shadercache/377160";
  }
};

TEST_P(LeftoverSwapTest, StaysAsChangedAndIsNotCounted) {
  const SwapCase swapped = GetParam();
  const std::string path = PathOf(swapped.what);
  const std::string around = path.substr(0, path.find_last_of('/'));
  std::string aroundAfterSwap;
  ScanAndClean({}, [&] {
    fs::rename(path, path + ".old");
    switch (swapped.swap) {
      case Swap::kFolder:  // another prefix of the same name, with saves of its own
        WriteHostFile(path + "/pfx/drive_c/users/steamuser/Documents/new.sav", "another save");
        break;
      case Swap::kLink:
        fs::create_directory_symlink(root_ + "/outside", path);
        break;
      case Swap::kFile:
        WriteHostFile(path, "a file where the folder was");
        break;
    }
    aroundAfterSwap = Snapshot(around);
  });
  // The entry swapped in and the original moved aside are as they were, and
  // no saves left a prefix that was swapped.
  EXPECT_EQ(Snapshot(around), aroundAfterSwap);
  if (swapped.what != Swapped::kShaderCache) {
    EXPECT_FALSE(HostExists(Kept()));
  }
  const std::vector<std::string> calls = view_.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "reason 0 " + ReasonText(StayReason::kChanged)), calls.end());
  // Only the leftover that was not swapped went: the shader cache, or the
  // prefix without its saves.
  const int64_t went = swapped.what == Swapped::kShaderCache ? 50000 + 4 : 7000;
  EXPECT_EQ(view_.Statuses().back(), "清理完成！  成功清理 " + MegabytesText(went) + " MB垃圾，1 项未能清理");
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, LeftoverSwapTest,
    ::testing::Values(SwapCase{Swapped::kPrefix, Swap::kFolder}, SwapCase{Swapped::kPrefix, Swap::kLink},
                      SwapCase{Swapped::kPrefix, Swap::kFile}, SwapCase{Swapped::kSaves, Swap::kFolder},
                      SwapCase{Swapped::kSaves, Swap::kLink}, SwapCase{Swapped::kSaves, Swap::kFile},
                      SwapCase{Swapped::kShaderCache, Swap::kFolder},
                      SwapCase{Swapped::kShaderCache, Swap::kLink},
                      SwapCase{Swapped::kShaderCache, Swap::kFile}),
    SwapName);

TEST_F(LeftoverCleanTest, AMountInsideALeftoverIsNeitherEnteredNorRemoved) {
  std::string why;
  if (!EnterPrivateMounts(&why)) GTEST_SKIP() << why;
  const std::string mounted = steamapps_ + "/compatdata/377160/pfx/drive_c/games";
  fs::create_directories(mounted);
  ScopedBindMount mount(root_ + "/outside", mounted);
  ASSERT_TRUE(mount.mounted());
  auto host = MakeLeftoverHost(home_, root_ + "/data");
  EXPECT_EQ(host->Measure(mounted, {}), 0);
  const Removal removal = host->Remove(steamapps_ + "/compatdata/377160", {}, {});
  EXPECT_EQ(removal.reason, StayReason::kMounted);
  EXPECT_TRUE(HostExists(mounted + "/precious.txt"));
  EXPECT_TRUE(HostExists(steamapps_ + "/compatdata/377160/pfx/drive_c"));
}

TEST_F(LeftoverCleanTest, ACopyToAnotherFileSystemIsCheckedBeforeTheOriginalGoes) {
  // /dev/shm is another file system than the temporary folder on most machines.
  const std::string shm = "/dev/shm/quillmoder-leftover-" + std::to_string(::getpid());
  struct stat a {}, b {};
  fs::create_directories(shm);
  if (::stat(shm.c_str(), &a) != 0 || ::stat(root_.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    RemoveHostTree(shm);
    GTEST_SKIP() << "no second file system at hand";
  }
  auto host = MakeLeftoverHost(home_, shm);
  std::string keptAt;
  const std::string prefix = steamapps_ + "/compatdata/377160";
  ASSERT_EQ(host->KeepSaves(prefix, saves_, "377160 Fallout 4", &keptAt), StayReason::kNone);
  EXPECT_EQ(keptAt, shm + "/quillmoder/kept-saves/377160 Fallout 4");
  EXPECT_EQ(Snapshot(keptAt), savesBefore_);
  EXPECT_FALSE(HostExists(saves_));
  // A second keep of the same game takes a fresh name.
  fs::create_directories(saves_ + "/Documents");
  ASSERT_EQ(host->KeepSaves(prefix, saves_, "377160 Fallout 4", &keptAt), StayReason::kNone);
  EXPECT_EQ(keptAt, shm + "/quillmoder/kept-saves/377160 Fallout 4 (2)");
  RemoveHostTree(shm);
}

}  // namespace
}  // namespace qm::testing

