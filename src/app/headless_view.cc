#include "app/headless_view.h"

#include "app/texts.h"

namespace qm {

HeadlessView::Row* HeadlessView::At(int row) {
  return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[row] : nullptr;
}

int HeadlessView::AppendRow(const std::string& type) {
  rows_.push_back({.type = Shown(type)});
  return static_cast<int>(rows_.size()) - 1;
}

void HeadlessView::SetCell(int row, int column, const std::string& text) {
  Row* target = At(row);
  if (!target) return;
  switch (column) {
    case kColumnType: target->type = Shown(text); break;
    case kColumnSize: target->size = Shown(text); break;
    case kColumnPath: target->path = text; break;
  }
}

void HeadlessView::DeleteRow(int row) {
  if (At(row)) rows_.erase(rows_.begin() + row);
}

void HeadlessView::DeleteAllRows() { rows_.clear(); }

void HeadlessView::SetStatus(const std::string& text) { status_ = Shown(text); }

void HeadlessView::SetRowTicked(int row, bool ticked) {
  if (Row* target = At(row)) target->ticked = ticked;
}

void HeadlessView::SetRowReason(int row, const std::string& reason) {
  if (Row* target = At(row)) target->reason = Shown(reason);
}

void HeadlessView::ShowError(const std::string& text, const std::string& title) {
  errors_.push_back(WithValues(Translate("CommandLine", "%1：%2"), Shown(title), Shown(text)));
}

}  // namespace qm
