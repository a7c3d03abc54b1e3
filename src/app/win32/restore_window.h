// The restore list of the Win32 program: the registry backups that cleans
// wrote, newest first; the chosen one goes back into this machine's registry
// after a question. Modal over the main window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/win32/window_setup.h"
#include "platform/platform.h"

namespace qm::win32 {

class RestoreWindow final : public WindowHost {
 public:
  RestoreWindow(HWND owner, Platform& platform);
  ~RestoreWindow() override;

  // Shows the window until it is closed; the owner is disabled meanwhile.
  void Run();

  // Asks before the chosen backup is restored; answers true to go ahead.
  // Tests answer here instead of a box.
  std::function<bool(const std::string& question)> answerQuestion;

  HWND Window() const { return window_; }
  HWND List() const { return list_; }
  HWND Label() const { return label_; }
  HWND RestoreButton() const { return restore_; }
  // The backups listed, in the list's order.
  const std::vector<std::string>& Backups() const { return backups_; }
  // Restores the backup chosen in the list, after the question; the label
  // then says what became of it.
  void RestoreChosen();

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND owner_;
  Platform& platform_;
  std::vector<std::string> backups_;
  HWND window_ = nullptr;
  HWND label_ = nullptr;
  HWND list_ = nullptr;
  HWND restore_ = nullptr;
};

}  // namespace qm::win32
