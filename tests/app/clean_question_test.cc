/*
 * Tests the helpers around the clean question: copying the list's ticks back onto the scan's
 * records, deciding whether anything is ticked, and composing the place text, the question, the
 * selection label and the notice about leftovers whose prefix is in use. States are built
 * directly, so no window or scan runs. Sizes in expected texts go through MegabytesText, so they
 * match whatever the float formatting gives.
 */
#include "app/clean_question.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scan/sizes.h"
#include "support/scoped_env.h"
#include "support/temp_prefix.h"

namespace qm {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Only visibility and tick are set; every other field keeps ResultRow's defaults.
ResultRow Row(bool shown, bool ticked) {
  ResultRow row;
  row.Shown = shown;
  row.Ticked = ticked;
  return row;
}

// Rows as the scan leaves them: the second measured 0 bytes and left the list.
AppState StateWithRows() {
  AppState state;
  // Records 0 and 3 are ticked and record 1 is hidden, so the list shows records 0, 2 and 3 as its
  // rows 0, 1 and 2.
  state.ResultRows = {Row(true, true), Row(false, false), Row(true, false), Row(true, true)};
  return state;
}

std::vector<bool> Ticks(const AppState& state) {
  std::vector<bool> ticks;
  for (const ResultRow& row : state.ResultRows) ticks.push_back(row.Ticked);
  return ticks;
}

TEST(CleanQuestionTest, ListTicksGoToTheShownRecordsInOrder) {
  const struct {
    std::vector<bool> listTicks;
    std::vector<bool> recordTicks;
  } cases[] = {
      // The hidden record keeps its tick; list row 1 is record 2, row 2 record 3.
      {{false, true, false}, {false, false, true, false}},
      {{true, true, true}, {true, false, true, true}},
      // A shorter list leaves the records beyond it as they were.
      {{false}, {false, false, false, true}},
  };
  // Every case starts from fresh rows, so one case's ticks cannot leak into the next.
  for (const auto& c : cases) {
    AppState state = StateWithRows();
    CopyTicks(c.listTicks, state);
    EXPECT_EQ(Ticks(state), c.recordTicks);
  }
}

TEST(CleanQuestionTest, NothingTickedLooksOnlyAtTheListsRows) {
  AppState state = StateWithRows();
  EXPECT_FALSE(NothingTicked(state));
  // Unticking the three shown rows and then ticking the hidden record must still count as nothing
  // ticked, proving hidden records are skipped.
  CopyTicks({false, false, false}, state);
  state.ResultRows[1].Ticked = true;  // hidden: not the user's tick
  EXPECT_TRUE(NothingTicked(state));
  // A state with no rows at all has nothing ticked.
  EXPECT_TRUE(NothingTicked(AppState{}));
}

TEST(CleanQuestionTest, QuestionNamesCountBytesPlaceAndTheRecycleBinWhenTaken) {
  const std::string place = CleanPlaceText([] {
    AppState state;
    state.DriveCFolder = "/home/alice/.wine/drive_c";
    return state;
  }());
  // With only the drive-C folder set, the place text puts that folder in full-width brackets after
  // the drive name; with it empty, only the drive name remains.
  EXPECT_EQ(place, "C: 盘（/home/alice/.wine/drive_c）");
  EXPECT_EQ(CleanPlaceText(AppState{}), "C: 盘");
  AppState named;
  named.DriveCFolder = "/home/alice/.wine/drive_c";
  named.PlaceText = "Wine（~/.wine）";
  // A PlaceText, when set, replaces the drive text entirely.
  EXPECT_EQ(CleanPlaceText(named), "Wine（~/.wine）");

  // 3 << 20 bytes is exactly 3 MB, and the question must show whatever MegabytesText makes of it;
  // recycleBin is unset, so the bin goes unmentioned.
  const std::string plain = CleanQuestionText({.items = 12, .bytes = 3 << 20}, place);
  EXPECT_THAT(plain, HasSubstr("删除 12 项垃圾，共 " + MegabytesText(3 << 20) + " MB"));
  EXPECT_THAT(plain, HasSubstr("位置：" + place));
  EXPECT_THAT(plain, Not(HasSubstr("回收站")));
  EXPECT_THAT(CleanQuestionText({.items = 1, .bytes = 10, .recycleBin = true}, place), HasSubstr("回收站"));

  // Uninstalled games are named, and where their saves go is said.
  const std::string games = CleanQuestionText(
      {.items = 3, .bytes = 10, .games = {"Fallout 4", "AppID 440"}, .savesKept = true}, place);
  EXPECT_THAT(games, HasSubstr("已卸载游戏的残留：Fallout 4、AppID 440。"));
  EXPECT_THAT(games, HasSubstr("存档会先移到 quillmoder/kept-saves 文件夹保留"));
  EXPECT_THAT(games, Not(HasSubstr("存档也会删除")));
  EXPECT_THAT(CleanQuestionText({.items = 2, .bytes = 10, .games = {"Fallout 4"}, .savesDeleted = true}, place),
              AllOf(HasSubstr("存档也会删除"), Not(HasSubstr("保留"))));
  // The plain question, with no games and no registry entries, mentions neither leftovers nor
  // backups.
  EXPECT_THAT(plain, Not(HasSubstr("已卸载")));
  EXPECT_THAT(plain, Not(HasSubstr("备份")));
}

TEST(CleanQuestionTest, QuestionNamesTheRegistryBackupFolder) {
  const std::string data = testing::MakeTempFolder();
  {
    // The backup path is built from XDG_DATA_HOME, pointed here at a fresh folder; ScopedEnv
    // restores the variable when the block ends, before the folder is removed.
    testing::ScopedEnv dataHome("XDG_DATA_HOME", data.c_str());
    EXPECT_THAT(CleanQuestionText({.items = 2, .bytes = 40, .registry = true}, "Wine"),
                HasSubstr("注册表项删除前会先备份到：" + data + "/quillmoder/registry-backups"));
  }
  testing::RemoveHostTree(data);
}

TEST(CleanQuestionTest, LabelAddsTheTickedMegabytesOnlyWhileSomeShownRowIsUnticked) {
  AppState state;
  // The label's first part comes from ScanTotalBytes, fixed at 5 MB whatever the rows add up to.
  state.ScanTotalBytes = 5 << 20;
  const auto row = [](bool shown, bool ticked, int64_t bytes) {
    ResultRow r = Row(shown, ticked);
    r.Bytes = bytes;
    r.ItemCount = 1;
    return r;
  };
  const std::string found = "扫描完成！  共发现 " + MegabytesText(5 << 20) + " MB垃圾";
  const struct {
    std::vector<ResultRow> rows;
    std::string label;
  } cases[] = {
      {{}, found},
      {{row(true, true, 2 << 20), row(true, true, 3 << 20)}, found},
      // A row that left the list for measuring 0 bytes is no choice of the user's.
      {{row(true, true, 5 << 20), row(false, false, 0)}, found},
      {{row(true, true, 2 << 20), row(true, false, 3 << 20)}, found + "，已选 " + MegabytesText(2 << 20) + " MB"},
      {{row(true, false, 2 << 20), row(true, false, 3 << 20)}, found + "，已选 0 MB"},
  };
  // The selected figure is added only while some shown row is unticked: all ticked, or an unticked
  // row that is hidden, keeps the plain label, and with every shown row unticked the figure is 0.
  for (const auto& c : cases) {
    state.ResultRows = c.rows;
    EXPECT_EQ(SelectionStatusText(state), c.label);
  }
  // The label's figure is the question's.
  state.ResultRows = cases[3].rows;
  // Case 3 ticks 2 MB of 5, and the question built from SelectedForClean must give that same 2 MB.
  EXPECT_THAT(CleanQuestionText(SelectedForClean(state), "Wine"),
              HasSubstr("共 " + MegabytesText(2 << 20) + " MB"));
}

TEST(CleanQuestionTest, TheQuestionNamesTheTickedLeftoversWhoseWineRunsNow) {
  AppState state;
  // Every leftover row is shown and holds one item; rows not tied to a game leave Game empty.
  auto leftover = [](std::string type, std::string game, std::string prefix, bool ticked) {
    ResultRow row = Row(true, ticked);
    row.Type = std::move(type);
    row.Game = std::move(game);
    row.WinePrefix = std::move(prefix);
    row.ItemCount = 1;
    return row;
  };
  state.ResultRows = {
      leftover("已卸载游戏的前缀：Fallout 4", "Fallout 4", "/s/compatdata/377160/pfx", true),
      leftover("已卸载游戏的着色器缓存：Fallout 4", "Fallout 4", "/s/compatdata/377160/pfx", true),
      leftover("已卸载游戏的前缀：Portal", "Portal", "/s/compatdata/400/pfx", false),  // unticked
      leftover("已卸载游戏的前缀：Quake", "Quake", "/s/compatdata/2310/pfx", true),    // not running
      leftover("Lutris 不再使用的前缀：witcher", "", "/g/witcher", true),
      leftover("winetricks 下载缓存", "", "", true),
  };
  std::vector<std::string> asked;
  // Records each prefix asked about and reports every prefix running except one.
  const auto running = [&](const std::string& prefix) {
    asked.push_back(prefix);
    return prefix != "/s/compatdata/2310/pfx";
  };
  // Only ticked rows with a prefix are asked about, and a prefix shared by two rows is asked once.
  // A game's rows give its name once, a row with no game gives its type text, and the row whose
  // prefix is not running drops out.
  const std::vector<std::string> names = RunningLeftovers(state, running);
  EXPECT_EQ(names, (std::vector<std::string>{"Fallout 4", "Lutris 不再使用的前缀：witcher"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"/s/compatdata/377160/pfx", "/s/compatdata/2310/pfx", "/g/witcher"}));
  EXPECT_EQ(RunningLeftoversText(names),
            "Wine 正在这些游戏的前缀中运行，它们的残留这次不会清理：Fallout 4、Lutris 不再使用的前缀：witcher。");
  // Rows already marked LeftOut are skipped, so once the running ones are left out nothing remains
  // to report.
  state.ResultRows[0].LeftOut = state.ResultRows[1].LeftOut = state.ResultRows[4].LeftOut = true;
  EXPECT_TRUE(RunningLeftovers(state, running).empty());
}

}  // namespace
}  // namespace qm
