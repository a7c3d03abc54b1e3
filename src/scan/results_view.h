// What the scan and clean passes need of the results window: its list rows,
// status label, clean button and error box, and whether the user asked to stop.
// The Qt window implements it for the running program; tests record the calls.
// A worker calls these from its own thread; an implementation must hand the
// updates to its window in order and never block the worker on the window.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// A window shows the first three; the place column only when a scan visits
// more than one place; the host path is what a path's tooltip and the row's
// menu give. A view passes over the cells it does not show.
enum ResultColumn : int {
  kColumnType = 0,
  kColumnSize = 1,
  kColumnPath = 2,
  kColumnPlace = 3,
  kColumnHostPath = 4,
};

class ResultsView {
 public:
  virtual ~ResultsView() = default;

  // Appends a row whose first column is `type`; returns its 0-based index.
  virtual int AppendRow(const std::string& type) = 0;
  virtual void SetCell(int row, int column, const std::string& text) = 0;
  virtual void DeleteRow(int row) = 0;
  virtual void DeleteAllRows() = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void EnableCleanButton(bool enabled) = 0;
  // The tick box of a shown row: ticked rows are what a clean takes.
  virtual void SetRowTicked(int row, bool ticked) = 0;
  // Why a row's items did not all go after a clean, or are held back: a mark
  // in 【】, maybe with words after it ("【只读】", "【其他】已变化",
  // "【正在使用】Wine 正在运行"); empty clears it.
  virtual void SetRowReason(int row, const std::string& reason) = 0;
  // The progress bar: `done` out of `total` when total > 0; busy (moving, no
  // value) when total == 0; empty and idle when total < 0.
  virtual void SetProgress(int64_t done, int64_t total) = 0;
  // A modal error box with an OK button and the error icon.
  virtual void ShowError(const std::string& text, const std::string& title) = 0;
  // True once the user asked the worker to stop (the window is closing). The
  // passes ask at their "process pending messages" points and return early.
  virtual bool StopRequested() = 0;
};

}  // namespace qm
