#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/qt/main_window.h"
#include "app_fixture.h"
#include "rules/rules_decoder.h"
#include "support/scoped_env.h"

namespace qm::testing {
namespace {

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, OpensWithItsControlsInPlaceAndFillsTheSystemFacts) {
  MainWindow window(state, Places(), TestRulesBlob());

  EXPECT_EQ(window.windowTitle(), "Quillmoder");
  EXPECT_EQ(window.pos(), QPoint(50, 50));
  const struct {
    QWidget* control;
    QString text;
    QRect geometry;
  } controls[] = {
      {window.CategoryGroup(), "清理项", {8, 16, 136, 128}},
      {window.CategoryBox(kSystemJunk), "系统垃圾", {8, 24, 80, 16}},
      {window.CategoryBox(kRegistryJunk), "注册表垃圾", {8, 48, 80, 16}},
      {window.CategoryBox(kBrowserJunk), "浏览器垃圾", {8, 72, 80, 16}},
      {window.CategoryBox(kOtherJunk), "其他垃圾", {8, 96, 80, 16}},
      {window.StartButton(), "开始搜寻", {160, 24, 112, 32}},
      {window.ExitButton(), "退出", {160, 112, 112, 24}},
      // The row below them all.
      {window.PlaceLabel(), "清理位置：", {8, 154, 64, 20}},
      {window.PlaceBox(), "测试（" + QString::fromStdString(prefix.Root()) + "）", {72, 152, 136, 24}},
      {window.BrowseButton(), "浏览...", {212, 152, 60, 24}},
      {window.RestoreButton(), "恢复注册表...", {160, 184, 112, 24}},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.text.toStdString());
    QString text = c.control->property("text").toString();
    if (c.control == window.CategoryGroup()) text = window.CategoryGroup()->title();
    if (c.control == window.PlaceBox()) text = window.PlaceBox()->currentText();
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(c.control->geometry(), c.geometry);
    EXPECT_TRUE(c.control->isEnabled());
  }
  EXPECT_TRUE(window.CategoryBox(kSystemJunk)->isChecked());
  EXPECT_FALSE(window.CategoryBox(kRegistryJunk)->isChecked());
  EXPECT_TRUE(window.CategoryBox(kBrowserJunk)->isChecked());
  EXPECT_FALSE(window.CategoryBox(kOtherJunk)->isChecked());
  // Every control lies inside the window.
  EXPECT_TRUE(window.rect().contains(window.CategoryGroup()->geometry()));
  EXPECT_TRUE(window.rect().contains(window.ExitButton()->geometry()));
  EXPECT_TRUE(window.rect().contains(window.BrowseButton()->geometry()));

  EXPECT_EQ(state.SystemInfo.UserName, platform.UserName());
  EXPECT_EQ(state.SystemInfo.WindowsDirectory, "C:\\windows");
  EXPECT_EQ(state.SystemInfo.SystemDirectory, "C:\\windows\\system32");
  EXPECT_EQ(state.CategoryFlags, (std::array<int32_t, 4>{0, 0, 0, 0}));
}

// "恢复注册表..." lists the backups of the backups folder, newest first.
TEST_F(MainWindowTest, RestoreListShowsTheBackupsNewestFirst) {
  const std::string data = MakeTempFolder();
  {
    ScopedEnv dataHome("XDG_DATA_HOME", data.c_str());
    const std::string folder = RegistryBackupFolder();
    ASSERT_FALSE(folder.empty());
    const RegBackup backup = {RegSection{"HKEY_CURRENT_USER\\Software\\T", {RegDwordValue("v", 1)}}};
    ASSERT_EQ(WriteRegFile(folder + "/place-20261212-100000.reg", backup), RegStatus::kOk);
    ASSERT_EQ(WriteRegFile(folder + "/place-20261213-100000.reg", backup), RegStatus::kOk);
    const std::string older = folder + "/place-20261212-100000.reg";
    const struct timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, older.c_str(), times, 0), 0);

    MainWindow window(state, Places(), TestRulesBlob());
    window.show();
    QTest::mouseClick(window.RestoreButton(), Qt::LeftButton);
    ASSERT_NE(window.RestoreWindow(), nullptr);
    auto* list = window.RestoreWindow()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().toStdString(), folder + "/place-20261213-100000.reg");
    EXPECT_EQ(list->item(1)->text().toStdString(), older);
    window.RestoreWindow()->close();
  }
  RemoveHostTree(data);
}

TEST_F(MainWindowTest, AFailedLoadShowsTheBoxAndRecordsNothing) {
  const std::string good = TestRulesBlob();
  const struct {
    const char* what;
    std::string blob;
  } cases[] = {
      {"no blob", ""},
      {"half a blob", good.substr(0, good.size() / 2)},
      {"a blob of a text that is not JSON", BlobOf("这不是配置")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow window(state, Places(), c.blob);
    window.show();

    for (int press = 1; press <= 2; ++press) {  // the user may press again
      QTest::mouseClick(window.StartButton(), Qt::LeftButton);
      QMessageBox* box = VisibleMessageBox();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "载入配置信息失败！");
      EXPECT_EQ(box->windowTitle(), "错误");
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      EXPECT_TRUE(ProcessEventsUntil([] { return VisibleMessageBox() == nullptr; }));
    }

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.TakeResultsWindow(), nullptr);
    EXPECT_EQ(state.CategoryFlags, (std::array<int32_t, 4>{0, 0, 0, 0}));
  }
}

TEST_F(MainWindowTest, StartRecordsTheTickedBoxesAndScansThoseCategories) {
  const struct {
    const char* what;
    std::array<bool, 4> ticks;
    std::array<int32_t, 4> flags;
    std::vector<std::string> rows;
    const char* status;
  } cases[] = {
      {"as the window opens", {true, false, true, false}, {1, 0, 1, 0},
       {"C:\\junk\\sys\\", "C:\\junk\\web\\"}, "扫描完成！  共发现 0.00481415 MB垃圾"},
      {"browser junk only", {false, false, true, false}, {0, 0, 1, 0},
       {"C:\\junk\\web\\"}, "扫描完成！  共发现 0.00286102 MB垃圾"},
      // Every category with rules scans; the test rules give each one a group.
      {"every box", {true, true, true, true}, {1, 1, 1, 1},
       {"C:\\junk\\sys\\", "C:\\junk\\reg\\", "C:\\junk\\web\\", "C:\\junk\\other\\"},
       "扫描完成！  共发现 0.00500488 MB垃圾"},
      {"no box", {false, false, false, false}, {0, 0, 0, 0}, {}, "扫描完成！  共发现 0 MB垃圾"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppState caseState;
    caseState.RulesKey = state.RulesKey;
    MainWindow window(caseState, Places(), TestRulesBlob());
    window.show();
    for (int k = 0; k < 4; ++k) window.CategoryBox(k)->setChecked(c.ticks[k]);

    QTest::mouseClick(window.StartButton(), Qt::LeftButton);

    EXPECT_EQ(caseState.CategoryFlags, c.flags);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    std::unique_ptr<ResultsWindow> results = window.TakeResultsWindow();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_TRUE(ProcessEventsUntil([&] { return results->CleanButton()->isEnabled(); }));
    EXPECT_EQ(results->StatusLabel()->text().toStdString(), c.status);
    EXPECT_EQ(RowPaths(*results->ResultList()), c.rows);
  }
}

TEST_F(MainWindowTest, ACategoryWithoutRulesHasADisabledUntickedBox) {
  const std::string onlySystemJunk = BlobOf(
      R"({"Type":[{"系统垃圾":[{"说明":"测试","组":[{"Info":{"Name":"系统文件",)"
      R"("Path":"C:\\junk\\sys\\","Rule":"*<SFIL>","Defaylt":"1"}}]}]},)"
      R"({"注册表垃圾":[{"说明":"测试"}]},{"浏览器垃圾":[{"说明":"测试"}]},{"其他垃圾":[]}]})");
  const struct {
    const char* what;
    std::string blob;
    std::array<bool, 4> hasRules;
  } cases[] = {
      {"the shipped rules", EmbeddedRulesBlob(), {true, true, true, true}},
      {"system junk only", onlySystemJunk, {true, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppState caseState;
    caseState.RulesKey = state.RulesKey;
    MainWindow window(caseState, Places(), c.blob);
    window.show();
    for (int k = 0; k < 4; ++k) {
      QCheckBox* box = window.CategoryBox(k);
      EXPECT_EQ(box->isEnabled(), c.hasRules[k]) << k;
      EXPECT_EQ(box->toolTip(), c.hasRules[k] ? "" : "暂无规则") << k;
      if (!c.hasRules[k]) {
        EXPECT_FALSE(box->isChecked()) << k;
      }
      QTest::mouseClick(box, Qt::LeftButton);  // a disabled box takes no tick
      if (!c.hasRules[k]) {
        EXPECT_FALSE(box->isChecked()) << k;
      }
    }
  }
}

TEST_F(MainWindowTest, CategoriesChosenOnTheCommandLineAreTheFirstTicks) {
  MainWindow window(state, Places(), EmbeddedRulesBlob());
  const struct {
    std::array<int32_t, 4> ticks;
    std::array<bool, 4> ticked;
  } cases[] = {
      {{0, 0, 1, 0}, {false, false, true, false}},
      {{1, 1, 1, 1}, {true, true, true, true}},
      {{0, 0, 0, 1}, {false, false, false, true}},
  };
  for (const auto& c : cases) {
    window.TickCategories(c.ticks);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(window.CategoryBox(k)->isChecked(), c.ticked[k]) << k;
  }
}

}  // namespace
}  // namespace qm::testing
