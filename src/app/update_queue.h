// The ResultsView that a worker thread gets, free of any window toolkit. Each
// call is queued in order, and the first call queued after the window last
// applied the queue posts one request (through `post`) to apply everything
// queued so far on the window's thread. So the worker never waits on the
// window, and a window that is busy (or closing) receives the updates in
// batches instead of one message per call.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "scan/results_view.h"

namespace qm {

class UpdateQueue : public ResultsView {
 public:
  // `post` is called on the worker's thread and must arrange for ApplyQueued()
  // to run on the window's thread later, without waiting for it.
  UpdateQueue(ResultsView& window, std::function<void()> post);
  UpdateQueue(const UpdateQueue&) = delete;
  UpdateQueue& operator=(const UpdateQueue&) = delete;

  // Rows are added and removed only by the workers, one at a time, so the
  // index of an appended row is known here without asking the window.
  int AppendRow(const std::string& type) override;
  void SetCell(int row, int column, const std::string& text) override;
  void DeleteRow(int row) override;
  void DeleteAllRows() override;
  void SetStatus(const std::string& text) override;
  void EnableCleanButton(bool enabled) override;
  void SetRowTicked(int row, bool ticked) override;
  void SetRowReason(int row, const std::string& reason) override;
  // Queued like the rest; a value the next one overwrites before the window
  // could show it is dropped.
  void SetProgress(int64_t done, int64_t total) override;
  // Queued like the rest: the window shows the box, the worker goes on.
  void ShowError(const std::string& text, const std::string& title) override;
  bool StopRequested() override;

  // Asks the running worker to return at its next check. Never undone: the
  // window only asks when it is closing.
  void RequestStop();

  // Window thread: applies and empties the queue.
  void ApplyQueued();

 private:
  struct Update {
    enum Kind { kAppend, kCell, kDelete, kClear, kStatus, kButton, kError, kTick, kReason, kProgress } kind;
    int row = 0;
    int column = 0;
    bool enabled = false;
    int64_t done = 0;
    int64_t total = 0;
    std::string text{};
    std::string title{};
  };

  void Queue(Update update);

  ResultsView& window_;
  const std::function<void()> post_;
  int rows_ = 0;  // worker side: rows the window holds once the queue is applied
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Update> queued_;  // guarded by mutex_
};

}  // namespace qm
