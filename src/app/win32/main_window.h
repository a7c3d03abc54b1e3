// The first Win32 window: the user ticks junk categories and presses
// "开始搜寻". A successful start loads the rules carried in the program,
// records the ticked categories and opens the results window; the main window
// then closes for good; "恢复注册表..." opens the list of registry backups.
// Windows has one system, so there is no place to choose: the platform is the
// machine's own drives and registry.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "app/win32/results_window.h"
#include "app/win32/window_setup.h"
#include "platform/platform.h"
#include "scan/app_state.h"

namespace qm::win32 {

class MainWindow final : public WindowHost {
 public:
  // Fills state.SystemInfo from `platform`, which the results window works on.
  // `state` and `platform` must outlive the results window too.
  MainWindow(AppState& state, Platform& platform, std::string rulesBlob);
  ~MainWindow() override;

  // Runs the window's message loop until it closes; returns the results window
  // a successful start opened, or null when the user left.
  std::unique_ptr<ResultsWindow> Run();

  // Ticks box k when ticks[k] is 1 and unticks it otherwise; a box without
  // rules stays disabled and unticked.
  void TickCategories(const std::array<int32_t, 4>& ticks);

  HWND Window() const { return window_; }
  HWND CategoryBox(int category) const { return boxes_[category]; }
  HWND StartButton() const { return start_; }
  HWND ExitButton() const { return exit_; }
  // Opens the list of registry backups to restore one.
  HWND RestoreButton() const { return restore_; }
  // The tooltips of the boxes without rules; null when every box has rules.
  HWND Tooltips() const { return tips_; }
  // The results window opened by a successful start; null before that.
  ResultsWindow* Results() const { return results_.get(); }

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The tooltips' font and the areas they watch.
  void DpiChanged() override;

 private:
  void DisableCategoriesWithoutRules();
  void StartSearch();

  AppState& state_;
  Platform& platform_;
  const std::string rulesBlob_;
  HWND window_ = nullptr;
  std::array<HWND, 4> boxes_{};
  HWND start_ = nullptr;
  HWND exit_ = nullptr;
  HWND restore_ = nullptr;
  HWND tips_ = nullptr;
  std::unique_ptr<ResultsWindow> results_;
};

}  // namespace qm::win32
