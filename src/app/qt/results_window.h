// The second and last window: the status label, the list of junk found with a
// tick box on every row, the exit and clean buttons and a progress bar between
// them. From its creation it runs the scan pass on a worker thread; the clean
// button asks first, then runs a clean pass of the ticked rows on another.
// The passes reach the window only through a WorkerView; closing the window
// stops the running worker and waits for it to return.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/qt/worker_view.h"
#include "app/settings.h"
#include "platform/platform.h"
#include "scan/app_state.h"
#include "scan/results_view.h"

class QLabel;
class QMenu;
class QTreeWidgetItem;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace qm {

class ResultsWindow final : public QWidget, public ResultsView {
 public:
  // Starts the scan pass of `rulesBlob` over the places at once. `state`, the
  // places' platforms and `settings` (when given: the rows the user unticks
  // and the keep list go there) must outlive the window.
  ResultsWindow(AppState& state, std::vector<ScanPlace> places, std::string rulesBlob,
                SettingsStore* settings = nullptr);
  // The same over one place without a name.
  ResultsWindow(AppState& state, Platform& platform, std::string rulesBlob);
  // Stops the running worker and waits for it, like closing.
  ~ResultsWindow() override;

  // ResultsView on the GUI thread: direct widget updates. Workers never call
  // these; their calls arrive here through the WorkerView.
  int AppendRow(const std::string& type) override;
  void SetCell(int row, int column, const std::string& text) override;
  void DeleteRow(int row) override;
  void DeleteAllRows() override;
  void SetStatus(const std::string& text) override;
  void EnableCleanButton(bool enabled) override;
  void SetRowTicked(int row, bool ticked) override;
  void SetRowReason(int row, const std::string& reason) override;
  void SetProgress(int64_t done, int64_t total) override;
  void ShowError(const std::string& text, const std::string& title) override;
  // True once the window is closing.
  bool StopRequested() override;

  QLabel* StatusLabel() const { return status_; }
  QTreeWidget* ResultList() const { return list_; }
  QPushButton* ExitButton() const { return exit_; }
  QPushButton* CleanButton() const { return clean_; }
  QProgressBar* Progress() const { return progress_; }
  QPushButton* BackButton() const { return back_; }
  // The row's context menu, built as a right click opens it.
  QMenu* RowMenu(int row);
  // True once "返回" closed the window: the first window comes back.
  bool WentBack() const { return wentBack_; }

  // How the window opens a folder in the desktop's file manager, and learns
  // that Wine runs in a place; tests watch these instead.
  std::function<void(const std::string& folder)> openFolder;
  std::function<bool(const std::string& hostPath)> wineRunning;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Catches double-clicks anywhere on the list, rows or not.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The clean button: says so when nothing is ticked, else opens the question
  // whose "清理" starts the clean.
  void AskToClean();
  void StartCleanPass();
  // The list's tick boxes, top to bottom.
  std::vector<bool> ListTicks() const;
  // Whether the user can change the tick boxes.
  void SetTicksEditable(bool editable);
  void CopySelectedPath();
  // The list's rows after the user ticked or unticked one: the label's
  // selected megabytes and the remembered unticked rules follow.
  void TickChanged(QTreeWidgetItem* item, int column);
  // "始终保留": the row's host path joins the keep list, and the row stays out
  // of this clean.
  void KeepRow(QTreeWidgetItem* item);
  void GoBack();
  // Lays the controls out for the window's size, the columns too.
  void LayOut();

  AppState& state_;
  const std::vector<ScanPlace> places_;
  const std::string rulesBlob_;
  SettingsStore* settings_;
  bool wentBack_ = false;
  bool scanned_ = false;      // the scan has ended
  bool showingScan_ = false;  // the label shows the scan's figures, which follow the ticks
  QLabel* status_;
  QTreeWidget* list_;
  QPushButton* exit_;
  QPushButton* clean_;
  QPushButton* back_;
  QProgressBar* progress_;
  WorkerView workerView_;
};

}  // namespace qm
