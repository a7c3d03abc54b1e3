// The ResultsView of a run without a window (--scan, --clean): it keeps the
// rows, the status text and the errors exactly as the results window would
// show them (in the interface language), for the command line to print. The passes run on the
// calling thread, so nothing here is queued or locked.
#pragma once

#include <string>
#include <vector>

#include "scan/results_view.h"

namespace qm {

class HeadlessView final : public ResultsView {
 public:
  // One row of the list as the window would show it.
  struct Row {
    std::string type;
    std::string size{};  // the size column's text
    std::string path{};
    bool ticked = false;
    std::string reason{};  // why its items did not all go; empty when none
  };

  const std::vector<Row>& Rows() const { return rows_; }
  const std::string& Status() const { return status_; }
  const std::vector<std::string>& Errors() const { return errors_; }

  int AppendRow(const std::string& type) override;
  void SetCell(int row, int column, const std::string& text) override;
  void DeleteRow(int row) override;
  void DeleteAllRows() override;
  void SetStatus(const std::string& text) override;
  void EnableCleanButton(bool) override {}
  void SetRowTicked(int row, bool ticked) override;
  void SetRowReason(int row, const std::string& reason) override;
  void SetProgress(int64_t, int64_t) override {}
  // Kept as "title：text", to be printed once the pass returns.
  void ShowError(const std::string& text, const std::string& title) override;
  // Nothing asks a headless run to stop: ending the process ends it.
  bool StopRequested() override { return false; }

 private:
  Row* At(int row);

  std::vector<Row> rows_;
  std::string status_;
  std::vector<std::string> errors_;
};

}  // namespace qm
