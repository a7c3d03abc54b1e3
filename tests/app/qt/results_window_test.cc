/*
 * Drives the Qt results window end to end against temporary prefixes. Each test builds a
 * ResultsWindow over the fixture's state and platform and lets its worker scan. It then works the
 * list, buttons and message boxes through QTest and checks what is left on disk. The
 * ResultsWindowTest helpers wrap the usual sequence: show and wait for the clean button, press it,
 * answer the box that opens, and wait for the clean-done status. AllPlacesWindowTest adds two more
 * prefixes and a settings store, so one window scans three places. Every wait goes through
 * ProcessEventsUntil, because the worker's updates reach the window only while this thread
 * processes events.
 */
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

#include "app/clean_question.h"
#include "app/qt/results_window.h"
#include "app/settings.h"
#include "support/refused_listing.h"
#include "app_fixture.h"
#include "scan/sizes.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// Only the start of the status is compared with these, because the text after them changes with
// the counts and sizes of each pass.
const char kScanDone[] = "扫描完成！";
const char kCleanDone[] = "清理完成！";

// Fixture shared by every test here. It selects the categories and points drive C at the prefix
// before any window is built.
class ResultsWindowTest : public AppTest {
 protected:
  ResultsWindowTest() {
    // Two of the four category flags are set. The scan tests below expect exactly two rows from
    // this selection, system files at row 0 and web cache at row 1.
    state.CategoryFlags = {1, 0, 1, 0};
    // Windows paths such as C:\junk\sys then resolve inside the temporary prefix rather than on
    // the real disk.
    state.DriveCFolder = prefix.Host("C:\\");
  }

  // The prefix is decoded as UTF-8 so that the Chinese status texts compare as characters, not
  // bytes.
  static bool StatusStartsWith(const ResultsWindow& window, const char* prefix) {
    return window.StatusLabel()->text().startsWith(QString::fromUtf8(prefix));
  }
  // The point is in the list's viewport coordinates, which is where QTest mouse events for rows
  // must be sent.
  static QPoint RowCenter(const ResultsWindow& window, int row) {
    QTreeWidget* list = window.ResultList();
    return list->visualItemRect(list->topLevelItem(row)).center();
  }
  // A shown window whose scan has ended.
  void ScanAndWait(ResultsWindow& window) {
    window.show();
    // The clean button turning enabled is the sign that the scan ended. An ASSERT inside a void
    // helper returns only from the helper, so a timeout shows up as later failures in the caller.
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));
  }
  // Presses "清理所有垃圾" and waits for the box it opens.
  static QMessageBox* PressClean(ResultsWindow& window) {
    QTest::mouseClick(window.CleanButton(), Qt::LeftButton);
    // EXPECT is used, not ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value. On timeout this returns null, and every caller checks for that.
    EXPECT_TRUE(ProcessEventsUntil([] { return VisibleMessageBox() != nullptr; }));
    return VisibleMessageBox();
  }
  // The button of `box` that reads `text`; null when there is none.
  static QAbstractButton* Button(QMessageBox* box, const char* text) {
    // Buttons are found by their exact displayed text, so the texts passed in, such as "OK", must
    // match the box's labels character for character.
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == QString::fromUtf8(text)) return button;
    }
    return nullptr;
  }
  // Presses that button and waits for the box to go.
  static void Answer(QMessageBox* box, const char* text) {
    QAbstractButton* button = Button(box, text);
    ASSERT_NE(button, nullptr) << text;
    QTest::mouseClick(button, Qt::LeftButton);
    // Waiting until no box is visible keeps the next PressClean from finding the box that was just
    // answered.
    ASSERT_TRUE(ProcessEventsUntil([] { return VisibleMessageBox() == nullptr; }));
  }
  // Cleans what is ticked, answering the question with "清理", and waits for
  // the pass to end.
  static void CleanTicked(ResultsWindow& window) {
    QMessageBox* question = PressClean(window);
    ASSERT_NE(question, nullptr);
    Answer(question, kConfirmCleanText);
    // The status and the button are awaited separately, and the callers read both afterwards.
    ASSERT_TRUE(ProcessEventsUntil([&] { return StatusStartsWith(window, kCleanDone); }));
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));
  }
  static void Tick(ResultsWindow& window, int row, bool ticked) {
    // Setting the check state in code goes through the same item-change path as a user's tick.
    // UntickedRowsAreRememberedByRuleName relies on this to see the settings update.
    window.ResultList()->topLevelItem(row)->setCheckState(kColumnType, ticked ? Qt::Checked : Qt::Unchecked);
  }
  // A text snapshot of the whole prefix tree. Comparing two of them shows whether anything on disk
  // changed.
  std::string FilesNow() const { return Snapshot(prefix.Root()); }
};

TEST_F(ResultsWindowTest, OpensWaitingWithAnEmptyListAndTheCleanButtonDisabled) {
  // The scan starts at once, but its updates wait for this thread's events.
  ResultsWindow window(state, platform, TestRulesBlob());

  EXPECT_EQ(window.windowTitle(), "Quillmoder");
  EXPECT_EQ(window.pos(), QPoint(50, 50));
  // Geometries are x, y, width, height. They leave 16-pixel gaps along the bottom row: exit ends
  // at 136 and progress starts at 152; progress ends at 368 and back starts at 384; back ends at
  // 464 and clean starts at 480.
  const struct {
    QWidget* control;
    QRect geometry;
  } controls[] = {
      {window.StatusLabel(), {16, 8, 576, 24}},
      {window.ResultList(), {16, 40, 584, 248}},
      {window.ExitButton(), {16, 304, 120, 24}},
      {window.CleanButton(), {480, 304, 120, 24}},
      {window.Progress(), {152, 304, 216, 24}},  // between "退出" and "返回"
      {window.BackButton(), {384, 304, 80, 24}},
  };
  for (const auto& c : controls) {
    EXPECT_EQ(c.control->geometry(), c.geometry);
    // Each control must also lie wholly inside the window at its first size, so none is clipped.
    EXPECT_TRUE(window.rect().contains(c.geometry));
  }
  EXPECT_EQ(window.StatusLabel()->text(), "等待用户操作...");
  EXPECT_EQ(window.ExitButton()->text(), "退出");
  EXPECT_TRUE(window.ExitButton()->isEnabled());
  EXPECT_EQ(window.CleanButton()->text(), "清理所有垃圾");
  EXPECT_FALSE(window.CleanButton()->isEnabled());

  QTreeWidget* list = window.ResultList();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  ASSERT_EQ(list->columnCount(), 4);
  EXPECT_TRUE(list->isColumnHidden(kColumnPlace)) << "one place: no place column";
  const struct {
    QString title;
    int width;
  } columns[] = {{"垃圾类型", 150}, {"大小", 80}, {"垃圾路径", 350}};
  // The first three column widths add to 150 + 80 + 350 = 580, which fits inside the list's
  // 584-pixel width.
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(list->headerItem()->text(column), columns[column].title);
    EXPECT_EQ(list->columnWidth(column), columns[column].width);
  }
  // The hidden place column takes no room: the size column starts where the
  // type column ends.
  EXPECT_EQ(list->header()->sectionViewportPosition(kColumnSize), 150);
  EXPECT_FALSE(list->rootIsDecorated());
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(ResultsWindowTest, ScanFillsTheListThenACleanEmptiesItAndEnablesTheButtonAgain) {
  ResultsWindow window(state, platform, TestRulesBlob());
  // A QProgressBar with a maximum of 0 draws the busy indicator instead of a percentage.
  EXPECT_EQ(window.Progress()->maximum(), 0) << "busy while scanning";
  ScanAndWait(window);
  QTreeWidget* list = window.ResultList();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // 2 KB is 2048 bytes. 2.92969 KB is 3000 / 1024 = 2.9296875, printed to six significant digits.
  const char* expected[2][3] = {{"系统文件", "2 KB", "C:\\junk\\sys\\"},
                                {"网页缓存", "2.92969 KB", "C:\\junk\\web\\"}};
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(list->topLevelItem(row)->text(column).toStdString(), expected[row][column]);
    }
    EXPECT_EQ(list->topLevelItem(row)->checkState(kColumnType), Qt::Checked) << "the rules say Defaylt 1";
  }
  // After the scan the range becomes finite. A value below the minimum is QProgressBar's reset
  // state, so no progress is shown.
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.Progress()->maximum() > 0; }));
  EXPECT_LT(window.Progress()->value(), window.Progress()->minimum()) << "idle after the scan";

  QMessageBox* question = PressClean(window);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->windowModality(), Qt::WindowModal);
  EXPECT_EQ(question->parentWidget(), &window);
  // The button is clicked directly rather than through Answer, so the clean button can be checked
  // before any event is processed.
  QTest::mouseClick(Button(question, kConfirmCleanText), Qt::LeftButton);
  EXPECT_FALSE(window.CleanButton()->isEnabled());  // at once, before the worker says so
  ASSERT_TRUE(ProcessEventsUntil([&] { return StatusStartsWith(window, kCleanDone); }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));
  // 2048 + 3000 = 5048 bytes were deleted, and 5048 / 1048576 = 0.00481415 MB at six significant
  // digits.
  EXPECT_EQ(window.StatusLabel()->text(), "清理完成！  成功清理 0.00481415 MB垃圾");
  EXPECT_EQ(list->topLevelItemCount(), 0);
  for (const char* gone : {"C:\\junk\\sys\\a.tmp", "C:\\junk\\sys\\b.tmp",
                           "C:\\junk\\sys\\logs\\x.log", "C:\\junk\\web\\cache.bin"}) {
    EXPECT_FALSE(fs::exists(prefix.Host(gone))) << gone;
  }
  EXPECT_TRUE(fs::is_directory(prefix.Host("C:\\junk\\sys\\logs")));  // emptied, not removed
  EXPECT_TRUE(fs::exists(prefix.Host("C:\\junk\\reg\\r.dat")));        // not scanned
  // The fixture's canary tree must match its snapshot from before the test, which shows the clean
  // stayed inside the junk folders.
  EXPECT_EQ(Snapshot(canary), canaryBefore);

  // With nothing left in the list, the button says so instead of asking.
  QMessageBox* notice = PressClean(window);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->windowTitle().toStdString(), kNothingTickedTitle);
  EXPECT_EQ(notice->text().toStdString(), kNothingTickedText);
  // The notice has a single "OK" button. Answering it must start no clean and leave the button
  // usable.
  Answer(notice, "OK");
  EXPECT_TRUE(window.CleanButton()->isEnabled());
}

TEST_F(ResultsWindowTest, AnUntickedRowKeepsItsFilesWhileTheTickedOnesGo) {
  ResultsWindow window(state, platform, TestRulesBlob());
  ScanAndWait(window);
  Tick(window, 1, false);  // 网页缓存

  QMessageBox* question = PressClean(window);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->windowTitle().toStdString(), kCleanQuestionTitle);
  // The system-junk row alone: a.tmp, b.tmp and the logs folder's x.log, 2048 bytes.
  const std::string text = question->text().toStdString();
  // Only the ticked row counts in the question: 3 items and 2048 bytes. The web cache row's 3000
  // bytes are excluded.
  EXPECT_NE(text.find("删除 3 项垃圾，共 " + MegabytesText(2048) + " MB"), std::string::npos) << text;
  // The question names the host folder behind drive C, so the user sees which prefix is affected.
  EXPECT_NE(text.find(prefix.Host("C:\\")), std::string::npos) << text;
  EXPECT_EQ(text.find("回收站"), std::string::npos) << text;
  Answer(question, kConfirmCleanText);
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));

  EXPECT_FALSE(fs::exists(prefix.Host("C:\\junk\\sys\\a.tmp")));
  EXPECT_FALSE(fs::exists(prefix.Host("C:\\junk\\sys\\logs\\x.log")));
  EXPECT_TRUE(fs::exists(prefix.Host("C:\\junk\\web\\cache.bin")));
  EXPECT_EQ(Snapshot(canary), canaryBefore);
}

TEST_F(ResultsWindowTest, ARowTextTooLongForItsColumnIsWholeInTheTooltip) {
  ResultsWindow window(state, platform, TestRulesBlob());
  ScanAndWait(window);
  const std::string text = "已卸载游戏的前缀：Fallout 4（保留存档 2.9 KB，移到 "
                           "~/.local/share/quillmoder/kept-saves/377160 Fallout 4/）";
  // AppendRow adds a row outside any scan and returns its index, which the row calls below use.
  const int row = window.AppendRow(text);
  const QTreeWidgetItem* item = window.ResultList()->topLevelItem(row);
  ASSERT_NE(item, nullptr);
  // This check confirms the text really overflows the 150-pixel type column. Without it, the
  // tooltip checks would prove nothing about long texts.
  EXPECT_GT(window.ResultList()->fontMetrics().horizontalAdvance(item->text(kColumnType)),
            window.ResultList()->columnWidth(kColumnType));
  EXPECT_EQ(item->toolTip(kColumnType).toStdString(), text);
  window.SetRowReason(row, "【正在使用】Wine 正在运行");
  // A reason puts a line in front of the tooltip, with the row text on the next line. Setting an
  // empty reason brings back the bare text.
  EXPECT_EQ(item->toolTip(kColumnType).toStdString(), "未能清理：【正在使用】Wine 正在运行\n" + text);
  window.SetRowReason(row, "");
  EXPECT_EQ(item->toolTip(kColumnType).toStdString(), text);
}

TEST_F(ResultsWindowTest, CancelLeavesFilesListAndButtonAsTheyWere) {
  ResultsWindow window(state, platform, TestRulesBlob());
  ScanAndWait(window);
  const std::string filesBefore = FilesNow();
  const QString statusBefore = window.StatusLabel()->text();

  // The question is closed both by its cancel button and by Escape, and each way must leave
  // everything exactly as it was.
  for (bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape ? "Escape" : "取消");
    QMessageBox* question = PressClean(window);
    ASSERT_NE(question, nullptr);
    if (byEscape) {
      QTest::keyClick(question, Qt::Key_Escape);
      ASSERT_TRUE(ProcessEventsUntil([] { return VisibleMessageBox() == nullptr; }));
    } else {
      Answer(question, kCancelCleanText);
    }
    // A short wait lets any queued work run, so a clean that had started anyway would show up in
    // the checks below.
    QTest::qWait(20);
    EXPECT_EQ(FilesNow(), filesBefore);
    EXPECT_EQ(window.ResultList()->topLevelItemCount(), 2);
    EXPECT_EQ(window.StatusLabel()->text(), statusBefore);
    EXPECT_TRUE(window.CleanButton()->isEnabled());
    // A std::thread that is not joinable was either never started or has already been joined. Here
    // it means no worker ran.
    EXPECT_FALSE(state.WorkerThread.joinable()) << "no clean was started";
    EXPECT_TRUE(window.isVisible()) << "Escape answers the question, not the window";
  }
}

TEST_F(ResultsWindowTest, NothingTickedSaysSoAndDeletesNothing) {
  ResultsWindow window(state, platform, TestRulesBlob());
  ScanAndWait(window);
  Tick(window, 0, false);
  Tick(window, 1, false);
  const std::string filesBefore = FilesNow();

  QMessageBox* notice = PressClean(window);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text().toStdString(), kNothingTickedText);
  Answer(notice, "OK");
  // The wait gives a stray deletion time to happen before the files are compared.
  QTest::qWait(20);
  EXPECT_EQ(FilesNow(), filesBefore);
  EXPECT_TRUE(window.CleanButton()->isEnabled());
}

TEST_F(ResultsWindowTest, AReadOnlyFileKeepsItsRowWithTheReasonAndTheLabelCountsIt) {
  // A 700-byte file made read-only is added to the web cache folder. Its deletion is expected to
  // fail, while cache.bin in the same folder goes.
  prefix.FileOfSize("C:\\junk\\web\\locked.bin", 700);
  prefix.Chmod("C:\\junk\\web\\locked.bin", 0444);
  ResultsWindow window(state, platform, TestRulesBlob());
  ScanAndWait(window);
  CleanTicked(window);

  // The cleaned total is still 5048 bytes because locked.bin's 700 bytes stay, and the one item
  // left is counted separately.
  EXPECT_EQ(window.StatusLabel()->text(), "清理完成！  成功清理 0.00481415 MB垃圾，1 项未能清理");
  QTreeWidget* list = window.ResultList();
  ASSERT_EQ(list->topLevelItemCount(), 1) << "the fully cleaned row went";
  const QTreeWidgetItem* kept = list->topLevelItem(0);
  EXPECT_EQ(kept->text(kColumnType), "【只读】网页缓存");
  // The kept row's size shrinks to what is left, just the 700 bytes of locked.bin.
  EXPECT_EQ(kept->text(kColumnSize).toStdString(), KilobytesText(700) + " KB");
  EXPECT_EQ(kept->text(kColumnPath), "C:\\junk\\web\\");
  EXPECT_EQ(kept->toolTip(kColumnType), "未能清理：【只读】\n网页缓存");
  EXPECT_EQ(kept->toolTip(kColumnSize), "未能清理：【只读】");
  EXPECT_EQ(kept->checkState(kColumnType), Qt::Unchecked);
  EXPECT_TRUE(fs::exists(prefix.Host("C:\\junk\\web\\locked.bin")));
  EXPECT_FALSE(fs::exists(prefix.Host("C:\\junk\\web\\cache.bin")));
  // Progress stops strictly between 0 and the maximum, because the part that could not be deleted
  // never counts.
  EXPECT_GT(window.Progress()->value(), 0);
  EXPECT_LT(window.Progress()->value(), window.Progress()->maximum()) << "not all of it went";
}

// A folder this user may not list shows its row with the reason, unticked
// and with no box to tick (on Linux the window offers no rescan as root);
// the rest cleans.
TEST_F(ResultsWindowTest, ARefusedFolderShowsItsRowWithoutABoxAndTheRestCleans) {
  RefusedListing refused(prefix, "C:\\junk\\web");
  ResultsWindow window(state, platform, TestRulesBlob());
  ScanAndWait(window);
  QTreeWidget* list = window.ResultList();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  QTreeWidgetItem* refusedRow = list->topLevelItem(1);
  EXPECT_EQ(refusedRow->text(kColumnType), "【需要管理员权限】网页缓存");
  // Nothing in the refused folder could be measured, so its row reports 0 KB.
  EXPECT_EQ(refusedRow->text(kColumnSize), "0 KB");
  EXPECT_EQ(refusedRow->checkState(kColumnType), Qt::Unchecked);
  // Without ItemIsUserCheckable the user cannot tick the row, so it never joins a clean.
  EXPECT_FALSE(refusedRow->flags() & Qt::ItemIsUserCheckable);
  CleanTicked(window);
  EXPECT_FALSE(fs::exists(prefix.Host("C:\\junk\\sys\\a.tmp")));
  EXPECT_TRUE(fs::exists(prefix.Host("C:\\junk\\web\\cache.bin")));
}

TEST_F(ResultsWindowTest, ProgressRisesToTheTotalDuringACleanOfOneLargeFolder) {
  // 3000 files of 1000 bytes each make the clean long enough to report progress many times.
  for (int i = 0; i < 3000; ++i) prefix.FileOfSize("C:\\junk\\sys\\big\\f" + std::to_string(i), 1000);
  ResultsWindow window(state, platform, TestRulesBlob());
  ScanAndWait(window);
  std::vector<int> values;
  // Every value the bar takes is recorded, including those that are never painted.
  QObject::connect(window.Progress(), &QProgressBar::valueChanged, [&values](int value) { values.push_back(value); });
  CleanTicked(window);

  ASSERT_FALSE(values.empty());
  // A sorted sequence means the bar never moved backwards during the clean.
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ::testing::PrintToString(values);
  EXPECT_EQ(values.back(), window.Progress()->maximum());
  EXPECT_FALSE(fs::exists(prefix.Host("C:\\junk\\sys\\big\\f0")));
}

TEST_F(ResultsWindowTest, TicksStayAsTheyAreWhileACleanRuns) {
  ResultsWindow window(state, platform, TestRulesBlob());
  ScanAndWait(window);
  Tick(window, 1, false);  // 网页缓存 stays in the list
  std::atomic<bool> release{false};
  // With holdDeleteAt set to 1, the platform pauses in its first deletion until stopRequested
  // returns true. Here that happens only when the test sets `release`.
  platform.stopRequested = [&release] { return release.load(); };
  platform.holdDeleteAt = 1;

  Answer(PressClean(window), kConfirmCleanText);
  // `held` turns true once the worker is paused, so the keypress below lands while the clean is
  // running.
  ASSERT_TRUE(ProcessEventsUntil([&] { return platform.held.load(); }));
  QTreeWidget* list = window.ResultList();
  list->setCurrentItem(list->topLevelItem(1));
  // Space would normally toggle the current row. While a clean runs, the unticked row must stay
  // unticked.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->topLevelItem(1)->checkState(kColumnType), Qt::Unchecked);
  release = true;
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));

  // After the clean, only the row left out of it remains, and it can be ticked again.
  ASSERT_EQ(RowPaths(*list), std::vector<std::string>{"C:\\junk\\web\\"});
  EXPECT_TRUE(list->topLevelItem(0)->flags().testFlag(Qt::ItemIsUserCheckable));
  EXPECT_TRUE(fs::exists(prefix.Host("C:\\junk\\web\\cache.bin")));
}

TEST_F(ResultsWindowTest, DoubleClickCopiesThePathOfTheSelectedRowAndNothingWithoutOne) {
  ResultsWindow window(state, platform, TestRulesBlob());
  window.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));
  QWidget* rows = window.ResultList()->viewport();
  QClipboard* clipboard = QGuiApplication::clipboard();

  // Below the last row: no row is selected.
  clipboard->setText("unchanged");
  // Five pixels above the viewport's bottom edge lies below both rows, so the click selects
  // nothing.
  const QPoint belowRows(20, rows->height() - 5);
  // A single click comes first so that selection is settled before the double click, just as it is
  // for a real user.
  QTest::mouseClick(rows, Qt::LeftButton, {}, belowRows);
  QTest::mouseDClick(rows, Qt::LeftButton, {}, belowRows);
  ASSERT_TRUE(window.ResultList()->selectedItems().isEmpty());
  EXPECT_EQ(clipboard->text(), "unchanged");

  // Row 1 is tried before row 0, so each copy replaces a different path and a stale clipboard
  // would fail.
  for (int row : {1, 0}) {
    SCOPED_TRACE(row);
    QTest::mouseClick(rows, Qt::LeftButton, {}, RowCenter(window, row));
    QTest::mouseDClick(rows, Qt::LeftButton, {}, RowCenter(window, row));
    EXPECT_EQ(clipboard->text().toStdString(), RowPaths(*window.ResultList())[row]);
  }
}

TEST_F(ResultsWindowTest, KeysCopyThePathTickRowsPressTheFocusedButtonAndEscapeCloses) {
  ResultsWindow window(state, platform, TestRulesBlob());
  ScanAndWait(window);
  // Keyboard shortcuts reach only the active window, so it is activated and awaited before any
  // keys are sent.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTreeWidget* list = window.ResultList();
  QClipboard* clipboard = QGuiApplication::clipboard();
  EXPECT_EQ(list->topLevelItem(1)->toolTip(kColumnPath), "C:\\junk\\web\\");

  // Ctrl+C copies the selected row's path, whichever cell or control has the focus.
  list->setCurrentItem(list->topLevelItem(1), kColumnType);
  // Ctrl+C is sent once with the list focused and once with the exit button focused. Both must
  // copy the current row's path.
  for (QWidget* focus : {static_cast<QWidget*>(list), static_cast<QWidget*>(window.ExitButton())}) {
    clipboard->setText("unchanged");
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "C:\\junk\\web\\") << focus->metaObject()->className();
  }

  // Space ticks and unticks the current row.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->topLevelItem(1)->checkState(kColumnType), Qt::Unchecked);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->topLevelItem(1)->checkState(kColumnType), Qt::Checked);

  window.CleanButton()->setFocus();
  // Return on the focused clean button presses it and opens the question, which is then cancelled.
  QTest::keyClick(window.CleanButton(), Qt::Key_Return);
  ASSERT_TRUE(ProcessEventsUntil([] { return VisibleMessageBox() != nullptr; }));
  Answer(VisibleMessageBox(), kCancelCleanText);

  // Escape sent to the list closes the whole window.
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Snapshot(canary), canaryBefore);
}

// Records how each column's cells are asked to be cut when they do not fit.
class ElideRecorder final : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (const auto* cell = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
      if (element == CE_ItemViewItem) modes[cell->index.column()] = cell->textElideMode;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
  // This is mutable because drawControl is const yet must record what it draws.
  mutable std::map<int, Qt::TextElideMode> modes;
};

// The size column is narrow for sizes such as "0.488281 KB": they are cut at
// the end, never in the middle, where the cut would read as another number.
// Long paths are cut in the middle, keeping the drive and the last folders.
TEST_F(ResultsWindowTest, OnlyPathsAreCutInTheMiddle) {
  ElideRecorder recorder;  // outlives the window that draws with it
  ResultsWindow window(state, platform, TestRulesBlob());
  window.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));
  // QWidget::setStyle does not take ownership of the style, which is why the recorder lives on the
  // stack.
  window.ResultList()->setStyle(&recorder);
  // grab renders the list off screen, so every visible cell is drawn once through the recorder.
  window.ResultList()->grab();

  // The hidden place column is never drawn, so exactly three columns are recorded.
  EXPECT_EQ(recorder.modes, (std::map<int, Qt::TextElideMode>{{kColumnType, Qt::ElideRight},
                                                               {kColumnSize, Qt::ElideRight},
                                                               {kColumnPath, Qt::ElideMiddle}}));
}

TEST_F(ResultsWindowTest, RulesThatFailToLoadShowTheBoxAndLeaveTheWindowWaiting) {
  // The rules text "{" cannot be parsed, so loading the rules fails.
  ResultsWindow window(state, platform, BlobOf("{"));
  window.show();
  ASSERT_TRUE(ProcessEventsUntil([] { return VisibleMessageBox() != nullptr; }));
  QMessageBox* box = VisibleMessageBox();
  EXPECT_EQ(box->text(), "载入配置失败！");
  EXPECT_EQ(box->windowTitle(), "错误");
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->parentWidget(), &window);

  QTest::qWait(20);  // anything the worker might still send
  EXPECT_EQ(window.StatusLabel()->text(), "等待用户操作...");
  EXPECT_EQ(window.ResultList()->topLevelItemCount(), 0);
  EXPECT_FALSE(window.CleanButton()->isEnabled());

  EXPECT_EQ(box->windowModality(), Qt::WindowModal);  // the window waits for OK

  // Once OK is pressed and the window is closed, no box may remain and no worker thread may be
  // left unjoined.
  QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  window.close();
  EXPECT_EQ(VisibleMessageBox(), nullptr);
  EXPECT_FALSE(state.WorkerThread.joinable());
}

TEST_F(ResultsWindowTest, ClosingDuringAScanStopsTheWorkerBeforeTheWindowGoes) {
  platform.holdFolderSize = true;  // the scan stops in its first folder measurement
  for (bool byExitButton : {false, true}) {
    SCOPED_TRACE(byExitButton ? "exit button" : "close box");
    platform.held = false;
    platform.releasedByStop = false;
    // Each pass gets a fresh AppState, so neither the worker thread nor the found items of the
    // first pass carry over. Only the rules key and the category flags are copied.
    AppState scanState;
    scanState.RulesKey = state.RulesKey;
    scanState.CategoryFlags = state.CategoryFlags;
    ResultsWindow window(scanState, platform, TestRulesBlob());
    window.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return platform.held.load(); }));

    if (byExitButton) {
      QTest::mouseClick(window.ExitButton(), Qt::LeftButton);
    } else {
      window.close();
    }
    EXPECT_FALSE(window.isVisible());
    // `releasedByStop` shows that the held folder measurement ended because the window asked the
    // worker to stop.
    EXPECT_TRUE(platform.releasedByStop);
    // The worker was joined before the window went away, so no thread outlives the window.
    EXPECT_FALSE(scanState.WorkerThread.joinable());  // returned and joined

    // Nothing after the stop: the browser folder was never searched.
    QTest::qWait(20);
    // The web cache folder comes after the held measurement, so no found item and no row may name
    // it.
    for (const FoundItem& item : scanState.FoundItems) {
      EXPECT_EQ(item.path.find("web"), std::string::npos) << item.path;
    }
    for (const std::string& path : RowPaths(*window.ResultList())) {
      EXPECT_NE(path, "C:\\junk\\web\\");
    }
    EXPECT_FALSE(StatusStartsWith(window, kScanDone));
  }
}

TEST_F(ResultsWindowTest, ClosingDuringACleanKeepsWhatWasDeleted) {
  ResultsWindow window(state, platform, TestRulesBlob());
  window.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));
  // Found in this order: the logs folder, a.tmp, b.tmp, cache.bin. The folder
  // is emptied and the files deleted, so the clean is held in the second
  // deletion (b.tmp), which finishes after the stop.
  platform.stopRequested = [&window] { return window.StopRequested(); };
  // With holdDeleteAt set to 2, the worker pauses in its second deletion. stopRequested then asks
  // the window itself, so closing the window is what releases it.
  platform.holdDeleteAt = 2;

  Answer(PressClean(window), kConfirmCleanText);
  ASSERT_TRUE(ProcessEventsUntil([&] { return platform.held.load(); }));
  window.close();

  // The three deletions up to and including the held one are kept. The fourth, cache.bin, never
  // starts.
  EXPECT_TRUE(platform.releasedByStop);
  EXPECT_FALSE(state.WorkerThread.joinable());
  EXPECT_FALSE(fs::exists(prefix.Host("C:\\junk\\sys\\logs\\x.log")));
  EXPECT_FALSE(fs::exists(prefix.Host("C:\\junk\\sys\\a.tmp")));
  EXPECT_FALSE(fs::exists(prefix.Host("C:\\junk\\sys\\b.tmp")));
  EXPECT_TRUE(fs::exists(prefix.Host("C:\\junk\\web\\cache.bin")));  // never reached
  QTest::qWait(20);
  EXPECT_FALSE(StatusStartsWith(window, kCleanDone));
  EXPECT_EQ(Snapshot(canary), canaryBefore);
}


// Three places in one window: the place column, the rows' menus, the window
// that grows, and the question while Wine runs in one of them.
class AllPlacesWindowTest : public ResultsWindowTest {
 protected:
  AllPlacesWindowTest() {
    // Each extra prefix gets a 100-byte a.tmp and a 200-byte cache.bin, which gives two rows per
    // place.
    for (TempPrefix* other : {&second, &third}) {
      other->FileOfSize("C:\\junk\\sys\\a.tmp", 100);
      other->FileOfSize("C:\\junk\\web\\cache.bin", 200);
    }
    // Each place pairs a display name with its root and the platform that reaches it.
    places = {{"甲", prefix.Root(), &platform, {}},
              {"乙", second.Root(), secondPlatform.get(), {}},
              {"丙", third.Root(), thirdPlatform.get(), {}}};
    // The settings file lies inside the first prefix, and ReadSettings reads it back to show what
    // the window wrote to disk.
    store.path = prefix.Root() + "/settings.ini";
  }

  // Collects one column's text from every row, top to bottom.
  std::vector<std::string> Column(const ResultsWindow& window, int column) const {
    std::vector<std::string> texts;
    QTreeWidget* list = window.ResultList();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      texts.push_back(list->topLevelItem(row)->text(column).toStdString());
    }
    return texts;
  }

  // The prefixes are declared before the platforms made from them, and C++ constructs members in
  // declaration order, so each prefix exists before MakePlatform runs.
  TempPrefix second;
  TempPrefix third;
  std::unique_ptr<Platform> secondPlatform = second.MakePlatform();
  std::unique_ptr<Platform> thirdPlatform = third.MakePlatform();
  std::vector<ScanPlace> places;
  SettingsStore store;
};

TEST_F(AllPlacesWindowTest, EveryPlaceIsScannedAndEachRowNamesItsPlace) {
  ResultsWindow window(state, places, TestRulesBlob(), &store);
  ScanAndWait(window);
  EXPECT_FALSE(window.ResultList()->isColumnHidden(kColumnPlace));
  EXPECT_EQ(window.ResultList()->headerItem()->text(kColumnPlace), "位置");
  // The rows come grouped by place in the order of `places`, two per place.
  EXPECT_EQ(Column(window, kColumnPlace), (std::vector<std::string>{"甲", "甲", "乙", "乙", "丙", "丙"}));
  QTreeWidgetItem* row = window.ResultList()->topLevelItem(2);
  // The path tooltip shows the Windows path, then the host path on a second line. Row 2 is the
  // first row of place "乙".
  EXPECT_EQ(row->toolTip(kColumnPath).toStdString(),
            "C:\\junk\\sys\\\n" + second.Host("C:\\junk\\sys") + "/");

  // A window built from a single platform hides the place column.
  ResultsWindow single(state, platform, TestRulesBlob());
  EXPECT_TRUE(single.ResultList()->isColumnHidden(kColumnPlace));
}

TEST_F(AllPlacesWindowTest, TheRowMenuOpensCopiesAndKeeps) {
  ResultsWindow window(state, places, TestRulesBlob(), &store);
  std::vector<std::string> opened;
  // openFolder is replaced so the test records the folder instead of opening one on the desktop.
  window.openFolder = [&](const std::string& folder) { opened.push_back(folder); };
  ScanAndWait(window);

  // Row 3 is the second row of place "乙", its web cache row, so every path below belongs to
  // `second`.
  QMenu* menu = window.RowMenu(3);
  std::vector<std::string> texts;
  for (QAction* action : menu->actions()) texts.push_back(action->text().toStdString());
  ASSERT_EQ(texts, (std::vector<std::string>{"打开所在文件夹", "复制路径", "复制 Linux 路径", "始终保留"}));
  menu->actions()[0]->trigger();
  EXPECT_EQ(opened, std::vector<std::string>{second.Host("C:\\junk\\web") + "/"});
  menu->actions()[1]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "C:\\junk\\web\\");
  menu->actions()[2]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), second.Host("C:\\junk\\web") + "/");
  // "始终保留" adds the row's host path to the keep list. The row stays but is unticked and marked.
  menu->actions()[3]->trigger();
  delete menu;

  EXPECT_EQ(store.settings.keep, std::vector<std::string>{second.Host("C:\\junk\\web") + "/"});
  EXPECT_EQ(ReadSettings(store.path).settings.keep, store.settings.keep) << "written at once";
  QTreeWidgetItem* kept = window.ResultList()->topLevelItem(3);
  EXPECT_EQ(kept->checkState(kColumnType), Qt::Unchecked);
  EXPECT_TRUE(kept->text(kColumnType).startsWith("【已保留】"));
  // The status is refreshed to show the new selection after the row was unticked.
  EXPECT_TRUE(window.StatusLabel()->text().contains("已选")) << window.StatusLabel()->text().toStdString();
}

// A registry row has no folder to open and no Linux path, yet "始终保留"
// keeps it: its key goes on the keep list.
TEST_F(AllPlacesWindowTest, ARegistryRowIsKeptByItsKey) {
  ResultsWindow window(state, places, TestRulesBlob(), &store);
  ScanAndWait(window);
  // A row added by hand with a registry key as its path stands for a registry item.
  const int row = window.AppendRow("运行对话框记录");
  window.SetCell(row, kColumnPath, "HKEY_CURRENT_USER\\Software\\Run");
  window.SetRowTicked(row, true);

  QMenu* menu = window.RowMenu(row);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 4);
  // Opening a folder and copying a Linux path make no sense for a key, so those two actions are
  // disabled. Copying the path stays available.
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_FALSE(actions[2]->isEnabled());
  ASSERT_TRUE(actions[3]->isEnabled());
  actions[3]->trigger();
  delete menu;

  EXPECT_EQ(store.settings.keep, std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Run"});
  EXPECT_EQ(ReadSettings(store.path).settings.keep, store.settings.keep);
  QTreeWidgetItem* kept = window.ResultList()->topLevelItem(row);
  EXPECT_EQ(kept->checkState(kColumnType), Qt::Unchecked);
  EXPECT_TRUE(kept->text(kColumnType).startsWith("【已保留】"));
}

TEST_F(AllPlacesWindowTest, TheWindowGrowsFromItsFirstGeometryAndTheListTakesTheRoom) {
  ResultsWindow window(state, places, TestRulesBlob(), &store);
  ScanAndWait(window);
  // The first size is 614 by 343, and the list fills the middle of it.
  EXPECT_EQ(window.size(), QSize(614, 343));
  EXPECT_EQ(window.ResultList()->geometry(), QRect(16, 40, 584, 248));
  const int pathWidth = window.ResultList()->columnWidth(kColumnPath);

  // The window grows by 400 by 200. The list grows by the same amount, to 984 by 448. The bottom
  // buttons move down 200, from y 304 to 504. Clean and back also move right 400, to 880 and 784,
  // while exit stays at the left edge.
  window.resize(1014, 543);
  EXPECT_EQ(window.ResultList()->geometry(), QRect(16, 40, 984, 448));
  EXPECT_EQ(window.CleanButton()->geometry(), QRect(880, 504, 120, 24));
  EXPECT_EQ(window.BackButton()->geometry(), QRect(784, 504, 80, 24));
  EXPECT_EQ(window.ExitButton()->geometry(), QRect(16, 504, 120, 24));
  // The extra width goes to the path column, while the size column stays at 80.
  EXPECT_GT(window.ResultList()->columnWidth(kColumnPath), pathWidth);
  EXPECT_EQ(window.ResultList()->columnWidth(kColumnSize), 80);

  // Asking for a smaller size is refused, and the window keeps its first size.
  window.resize(300, 200);
  EXPECT_EQ(window.size(), QSize(614, 343)) << "never smaller than at first";
}

TEST_F(AllPlacesWindowTest, BackClosesTheWindowAndSaysSo) {
  ResultsWindow window(state, places, TestRulesBlob(), &store);
  ScanAndWait(window);
  // WentBack tells the caller the window closed through back rather than exit.
  EXPECT_FALSE(window.WentBack());
  QTest::mouseClick(window.BackButton(), Qt::LeftButton);
  EXPECT_TRUE(window.WentBack());
  EXPECT_FALSE(window.isVisible());
}

TEST_F(AllPlacesWindowTest, UntickedRowsAreRememberedByRuleName) {
  ResultsWindow window(state, places, TestRulesBlob(), &store);
  ScanAndWait(window);
  Tick(window, 1, false);
  // The rule's name is stored, not the row's path. The store is written to disk at once, and
  // ticking the row again removes the name.
  EXPECT_EQ(store.settings.unticked, std::vector<std::string>{"网页缓存"});
  EXPECT_EQ(ReadSettings(store.path).settings.unticked, store.settings.unticked);
  Tick(window, 1, true);
  EXPECT_TRUE(store.settings.unticked.empty());
}

TEST_F(AllPlacesWindowTest, TheQuestionNamesThePlaceWhereWineRunsAndLeavesItOutByDefault) {
  ResultsWindow window(state, places, TestRulesBlob(), &store);
  // Wine counts as running only for the second place's root.
  window.wineRunning = [this](const std::string& hostPath) { return hostPath == second.Root(); };
  ScanAndWait(window);
  const std::string before = Snapshot(second.Root());

  QMessageBox* box = PressClean(window);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().contains("乙")) << box->text().toStdString();
  ASSERT_NE(Button(box, "跳过这些位置"), nullptr);
  ASSERT_NE(Button(box, "照样清理"), nullptr);
  // Skipping the places where Wine runs is the default answer, so pressing Return leaves them
  // alone.
  EXPECT_EQ(box->defaultButton(), Button(box, "跳过这些位置"));
  QTest::mouseClick(Button(box, "跳过这些位置"), Qt::LeftButton);
  ASSERT_TRUE(ProcessEventsUntil([&] { return StatusStartsWith(window, kCleanDone); }));

  // The second place is untouched on disk, the others are cleaned, and only the rows of "乙"
  // remain.
  EXPECT_EQ(Snapshot(second.Root()), before);
  EXPECT_FALSE(third.Exists("C:\\junk\\sys\\a.tmp"));
  EXPECT_FALSE(prefix.Exists("C:\\junk\\web\\cache.bin"));
  EXPECT_EQ(Column(window, kColumnPlace), (std::vector<std::string>{"乙", "乙"}));
}

}  // namespace
}  // namespace qm::testing
