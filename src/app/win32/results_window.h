// The second and last Win32 window: the status label, the list of junk found
// with a tick box on every row, the exit and clean buttons and a progress bar
// between them. From its creation it runs the scan pass on a worker thread; the
// clean button asks first, then runs a clean pass of the ticked rows on
// another. The passes reach the window only through an UpdateQueue that posts
// one message per batch; closing the window stops the running worker and
// waits for it to return.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "app/update_queue.h"
#include "app/win32/window_setup.h"
#include "platform/platform.h"
#include "platform/win32/system_registry.h"
#include "scan/app_state.h"
#include "scan/results_view.h"

namespace qm::win32 {

class ResultsWindow final : public WindowHost, public ResultsView {
 public:
  // Starts the scan pass of `rulesBlob` at once. `state` and `platform` must
  // outlive the window.
  ResultsWindow(AppState& state, Platform& platform, std::string rulesBlob);
  // Stops the running worker and waits for it, like closing.
  ~ResultsWindow() override;

  void Show();
  // Runs the message loop until the window closes.
  void Run();
  // The window's keys, looked at before the list gets them: Escape closes,
  // Ctrl+C copies the selected row's path. True when the key was used.
  bool TranslateKey(const MSG& message);

  // ResultsView on the window's thread: direct control updates. Workers never
  // call these; their calls arrive here through the UpdateQueue.
  int AppendRow(const std::string& type) override;
  void SetCell(int row, int column, const std::string& text) override;
  void DeleteRow(int row) override;
  void DeleteAllRows() override;
  void SetStatus(const std::string& text) override;
  void EnableCleanButton(bool enabled) override;
  void SetRowTicked(int row, bool ticked) override;
  void SetRowReason(int row, const std::string& reason) override;
  void SetProgress(int64_t done, int64_t total) override;
  // Shown after the updates queued with it are applied, so that the box's own
  // message loop never applies later updates in the middle of a batch.
  void ShowError(const std::string& text, const std::string& title) override;
  bool StopRequested() override;

  HWND Window() const { return window_; }
  HWND StatusLabel() const { return status_; }
  HWND ResultList() const { return list_; }
  HWND ExitButton() const { return exit_; }
  HWND CleanButton() const { return clean_; }
  HWND Progress() const { return progress_; }
  // "以管理员身份重新扫描", with the shield: shown once a row needs
  // administrator rights, unless the process has them already.
  HWND AdminButton() const { return admin_; }
  // The question box is answered by this instead of the user when set: tests
  // and nothing else. Returns true to clean.
  std::function<bool(const std::string& question)> answerQuestion;
  // Whether the process has administrator rights; tests set it.
  bool elevated = ProcessIsElevated();
  // Starts the program again as administrator (ShellExecuteExW with the verb
  // "runas"); tests record the call instead of starting anything.
  std::function<BOOL(SHELLEXECUTEINFOW*)> startProgram = &ShellExecuteExW;

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The columns' widths and the info tip's font.
  void DpiChanged() override;

 private:
  struct Row {
    std::string name;  // the rule's name, which a reason is shown before
    bool kept = false;
    bool needsAdmin = false;  // unticked, it needs administrator rights: its box stays empty
  };

  // The clean button: says so when nothing is ticked, else asks, and "清理"
  // starts the clean.
  void AskToClean();
  bool Ask(const std::string& question);
  void StartCleanPass();
  // Shows the rescan button beside a narrower status label.
  void OfferAdminRescan();
  // Starts this program as administrator on the same categories, searching at
  // once, and closes this window once it started.
  void RescanAsAdmin();
  std::vector<bool> ListTicks() const;
  void Close();
  void CopySelectedPath();
  // The list's notifications: tick changes refused while a clean runs, kept
  // rows drawn in their colour, double-click copies.
  LRESULT HandleListNotice(NMHDR* notice);

  AppState& state_;
  Platform& platform_;
  const std::string rulesBlob_;
  HWND window_ = nullptr;
  HWND status_ = nullptr;
  HWND list_ = nullptr;
  HWND exit_ = nullptr;
  HWND clean_ = nullptr;
  HWND progress_ = nullptr;
  HWND admin_ = nullptr;
  std::vector<Row> rows_;
  bool ticksEditable_ = true;
  bool settingTick_ = false;  // a tick set by the passes, not the user
  std::vector<std::pair<std::string, std::string>> errors_;  // boxes to show, text and title
  UpdateQueue updates_;
};

}  // namespace qm::win32
