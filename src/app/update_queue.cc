#include "app/update_queue.h"

#include <utility>

namespace qm {

UpdateQueue::UpdateQueue(ResultsView& window, std::function<void()> post)
    : window_(window), post_(std::move(post)) {}

int UpdateQueue::AppendRow(const std::string& type) {
  Queue({.kind = Update::kAppend, .text = type});
  return rows_++;
}

void UpdateQueue::SetCell(int row, int column, const std::string& text) {
  Queue({.kind = Update::kCell, .row = row, .column = column, .text = text});
}

void UpdateQueue::DeleteRow(int row) {
  if (row >= 0 && row < rows_) --rows_;
  Queue({.kind = Update::kDelete, .row = row});
}

void UpdateQueue::DeleteAllRows() {
  rows_ = 0;
  Queue({.kind = Update::kClear});
}

void UpdateQueue::SetStatus(const std::string& text) {
  Queue({.kind = Update::kStatus, .text = text});
}

void UpdateQueue::EnableCleanButton(bool enabled) {
  Queue({.kind = Update::kButton, .enabled = enabled});
}

void UpdateQueue::SetRowTicked(int row, bool ticked) {
  Queue({.kind = Update::kTick, .row = row, .enabled = ticked});
}

void UpdateQueue::SetRowReason(int row, const std::string& reason) {
  Queue({.kind = Update::kReason, .row = row, .text = reason});
}

void UpdateQueue::SetProgress(int64_t done, int64_t total) {
  Queue({.kind = Update::kProgress, .done = done, .total = total});
}

void UpdateQueue::ShowError(const std::string& text, const std::string& title) {
  Queue({.kind = Update::kError, .text = text, .title = title});
}

bool UpdateQueue::StopRequested() { return stop_.load(std::memory_order_relaxed); }

void UpdateQueue::RequestStop() { stop_.store(true, std::memory_order_relaxed); }

void UpdateQueue::Queue(Update update) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    Update* last = queued_.empty() ? nullptr : &queued_.back();
    // A text that the next one overwrites before the window could show it is
    // dropped: a clean of many items rewrites the label thousands of times.
    const bool overwritten =
        last && last->kind == update.kind &&
        (update.kind == Update::kStatus || update.kind == Update::kProgress ||
         (update.kind == Update::kCell && last->row == update.row && last->column == update.column));
    if (overwritten) {
      *last = std::move(update);
    } else {
      post = queued_.empty();  // otherwise an event to apply the queue is on its way
      queued_.push_back(std::move(update));
    }
  }
  if (post) post_();
}

void UpdateQueue::ApplyQueued() {
  std::vector<Update> updates;
  {
    std::lock_guard lock(mutex_);
    updates.swap(queued_);
  }
  for (const Update& update : updates) {
    switch (update.kind) {
      case Update::kAppend: window_.AppendRow(update.text); break;
      case Update::kCell: window_.SetCell(update.row, update.column, update.text); break;
      case Update::kDelete: window_.DeleteRow(update.row); break;
      case Update::kClear: window_.DeleteAllRows(); break;
      case Update::kStatus: window_.SetStatus(update.text); break;
      case Update::kButton: window_.EnableCleanButton(update.enabled); break;
      case Update::kError: window_.ShowError(update.text, update.title); break;
      case Update::kTick: window_.SetRowTicked(update.row, update.enabled); break;
      case Update::kReason: window_.SetRowReason(update.row, update.text); break;
      case Update::kProgress: window_.SetProgress(update.done, update.total); break;
    }
  }
}

}  // namespace qm
