/*
 * Runs the whole Qt program through RunQuillmoder and plays the user from inside its event loops.
 * Each test gives a User an ordered list of steps; each step finds the visible main or results
 * window and acts on it. A step that answers false is retried, so a later step runs only once the
 * window the earlier one led to has appeared. After RunQuillmoder returns, the test checks the
 * exit code, that every step ran, the fake platform's counters and that no window is left showing.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "app/qt/main_window.h"
#include "app/qt/results_window.h"
#include "app/qt/start_up.h"
#include "app_fixture.h"

namespace qm::testing {
namespace {

// Plays the user from inside the event loops that RunQuillmoder enters: each
// step is retried every few milliseconds until it answers true, then the next
// one runs. After 10 seconds it closes every window, so that a program that
// does not react fails the test instead of hanging it.
class User {
 public:
  // The deadline starts counting here, so the 10 seconds cover the whole RunQuillmoder call that
  // follows the User's construction.
  explicit User(std::vector<std::function<bool()>> steps)
      : steps_(std::move(steps)), deadline_(10000) {
    // timer_ is a member, so the connection ends with the User and the captured this is never used
    // after it is gone.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Act(); });
    // A QTimer only fires while an event loop runs, which is why the steps run inside
    // RunQuillmoder rather than before it.
    timer_.start(5);
  }
  bool Finished() const { return next_ == steps_.size(); }

 private:
  void Act() {
    // Tested before the step on every tick, so a step that keeps answering false cannot keep the
    // program open.
    if (deadline_.hasExpired()) {
      QApplication::closeAllWindows();
    } else if (!Finished() && steps_[next_]()) {
      ++next_;
    }
  }

  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  QDeadlineTimer deadline_;
  QTimer timer_;
};

// The first visible top-level widget of type Window, or nullptr; with Window = QWidget it matches
// any visible window, which the tests use to prove that nothing is left open.
template <typename Window>
Window* ShownWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = dynamic_cast<Window*>(widget);
    if (window && window->isVisible()) return window;
  }
  return nullptr;
}

// Presses the window's exit button, or its close box.
template <typename Window>
std::function<bool()> Leave(bool byExitButton) {
  // Answers false while no such window is visible, so the step waits for the window instead of
  // failing.
  return [byExitButton] {
    Window* window = ShownWindow<Window>();
    if (!window) return false;
    if (byExitButton) {
      window->ExitButton()->click();
    } else {
      window->close();
    }
    return true;
  };
}

// Same waiting rule as Leave: false until a main window is visible.
bool PressStart() {
  MainWindow* window = ShownWindow<MainWindow>();
  if (window) window->StartButton()->click();
  return window != nullptr;
}

using StartUpTest = AppTest;

TEST_F(StartUpTest, LeavingTheMainWindowEndsTheProcessWithoutAScan) {
  for (bool byExitButton : {false, true}) {
    SCOPED_TRACE(byExitButton ? "exit button" : "close box");
    User user({Leave<MainWindow>(byExitButton)});

    EXPECT_EQ(RunQuillmoder(Places(), TestRulesBlob()), 0);
    EXPECT_TRUE(user.Finished());
    // No search runs, because start was never pressed.
    EXPECT_EQ(platform.searches, 0);
    EXPECT_EQ(ShownWindow<QWidget>(), nullptr);
  }
}

TEST_F(StartUpTest, LeavingTheResultsWindowDuringAScanStopsItAndEndsWithCodeZero) {
  // The step after PressStart waits for platform.held, so the results window is left only while
  // the fake platform reports that it is holding the scan.
  platform.holdFolderSize = true;
  for (bool byExitButton : {false, true}) {
    SCOPED_TRACE(byExitButton ? "exit button" : "close box");
    // Reset on each pass, because both passes share one platform object.
    platform.held = false;
    platform.releasedByStop = false;
    User user({
        PressStart,
        [this] { return platform.held.load(); },
        Leave<ResultsWindow>(byExitButton),
    });

    EXPECT_EQ(RunQuillmoder(Places(), TestRulesBlob()), 0);
    EXPECT_TRUE(user.Finished());
    // The held call must have ended through the stop that leaving the window sends.
    EXPECT_TRUE(platform.releasedByStop);
    EXPECT_EQ(ShownWindow<QWidget>(), nullptr);
  }
}

TEST_F(StartUpTest, LeavingAfterAFinishedScanEndsWithCodeZero) {
  User user({
      PressStart,
      [] {
        ResultsWindow* window = ShownWindow<ResultsWindow>();
        // An enabled clean button marks a finished scan.
        return window && window->CleanButton()->isEnabled();
      },
      Leave<ResultsWindow>(true),
  });

  EXPECT_EQ(RunQuillmoder(Places(), TestRulesBlob()), 0);
  EXPECT_TRUE(user.Finished());
  // Leaving without a clean changed nothing in the canary.
  EXPECT_EQ(Snapshot(canary), canaryBefore);
}

// --start-search: the search starts on its own, on the categories given.
TEST_F(StartUpTest, StartingTheSearchAtOnceNeedsNoClick) {
  User user({
      [] {
        ResultsWindow* window = ShownWindow<ResultsWindow>();
        return window && window->CleanButton()->isEnabled();
      },
      Leave<ResultsWindow>(true),
  });

  // Starts with only {0, 0, 1, 0} ticked and true as the last argument; no step presses start, so
  // any search counted below began without a click.
  EXPECT_EQ(RunQuillmoder(Places(), TestRulesBlob(), std::array<int32_t, 4>{0, 0, 1, 0}, nullptr, true), 0);
  EXPECT_TRUE(user.Finished());
  EXPECT_GT(platform.searches, 0);
}

TEST_F(StartUpTest, BackBringsTheFirstWindowWithTheSamePlaceAndBoxes) {
  std::array<int32_t, 4> ticksBack{};
  std::string placeBack;
  User user({
      [] {
        MainWindow* window = ShownWindow<MainWindow>();
        if (!window) return false;
        // Changes the default ticks before starting, so the check after Back can tell kept ticks
        // from freshly made defaults.
        window->CategoryBox(kBrowserJunk)->setChecked(false);
        window->CategoryBox(kOtherJunk)->setChecked(true);
        return true;
      },
      PressStart,
      [] {
        ResultsWindow* window = ShownWindow<ResultsWindow>();
        if (!window || !window->CleanButton()->isEnabled()) return false;
        window->BackButton()->click();
        return true;
      },
      [&] {
        MainWindow* window = ShownWindow<MainWindow>();
        if (!window) return false;
        ticksBack = window->Ticks();
        placeBack = window->PlaceBox()->currentText().toStdString();
        window->ExitButton()->click();
        return true;
      },
  });

  EXPECT_EQ(RunQuillmoder(Places(), TestRulesBlob()), 0);
  EXPECT_TRUE(user.Finished());
  // The ticks set in the first step, not the defaults, must show again on the main window.
  EXPECT_EQ(ticksBack, (std::array<int32_t, 4>{1, 0, 0, 1}));
  EXPECT_EQ(placeBack, "测试（" + prefix.Root() + "）");
}

}  // namespace
}  // namespace qm::testing
