#include "app/qt/results_window.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

#include "app/clean_question.h"
#include "app/qt/window_setup.h"
#include "app/translation.h"
#include "app/worker.h"
#include "clean/clean_pass.h"
#include "scan/scan_pass.h"

namespace qm {

namespace {

// Cuts a path that does not fit its column in the middle, so that the drive
// and the last folders stay in view. The other columns keep the usual cut at
// the end: a size such as "0.488281 KB" cut in the middle would read as
// another number.
class PathColumnDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
  }
};

// The progress bar counts in steps of a thousandth: byte counts do not fit its
// int range.
constexpr int kProgressSteps = 1000;

// Where a row keeps its rule's name while the type cell also shows a reason.
constexpr int kTypeNameRole = Qt::UserRole;

// Rows whose items did not all go are drawn in this colour.
const QColor kKeptRowColor(0xb0, 0x20, 0x20);

}  // namespace

ResultsWindow::ResultsWindow(AppState& state, Platform& platform, std::string rulesBlob)
    : state_(state),
      platform_(platform),
      rulesBlob_(std::move(rulesBlob)),
      status_(new QLabel(QCoreApplication::translate("ResultsWindow", "等待用户操作..."), this)),
      list_(new QTreeWidget(this)),
      exit_(new QPushButton(QCoreApplication::translate("ResultsWindow", "退出"), this)),
      clean_(new QPushButton(QCoreApplication::translate("ResultsWindow", "清理所有垃圾"), this)),
      progress_(new QProgressBar(this)),
      workerView_(*this, *this) {
  SetUpWindow(*this, 50, 50, 620, 368);
  status_->setGeometry(16, 8, 576, 24);
  list_->setGeometry(16, 40, 584, 248);
  exit_->setGeometry(16, 304, 120, 24);
  clean_->setGeometry(480, 304, 120, 24);
  progress_->setGeometry(152, 304, 312, 24);

  list_->setHeaderLabels({QCoreApplication::translate("ResultsWindow", "垃圾类型"),
                          QCoreApplication::translate("ResultsWindow", "大小"),
                          QCoreApplication::translate("ResultsWindow", "垃圾路径")});
  list_->setColumnWidth(kColumnType, 150);
  list_->setColumnWidth(kColumnSize, 80);
  list_->setColumnWidth(kColumnPath, 350);
  list_->header()->setStretchLastSection(false);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAllColumnsShowFocus(true);
  list_->setItemDelegateForColumn(kColumnPath, new PathColumnDelegate(list_));
  list_->viewport()->installEventFilter(this);

  clean_->setEnabled(false);
  // Enter presses the focused button, as Space does.
  exit_->setAutoDefault(true);
  clean_->setAutoDefault(true);
  connect(exit_, &QPushButton::clicked, this, &QWidget::close);
  connect(clean_, &QPushButton::clicked, this, &ResultsWindow::AskToClean);
  connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QWidget::close);
  connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
          &ResultsWindow::CopySelectedPath);

  SetProgress(0, 0);
  StartWorker(state_.WorkerThread, [this] {
    ScanPass(state_, platform_, workerView_, rulesBlob_);
    workerView_.SetProgress(0, -1);
  });
}

ResultsWindow::~ResultsWindow() { StopWorker(state_.WorkerThread, workerView_); }

int ResultsWindow::AppendRow(const std::string& type) {
  auto* item = new QTreeWidgetItem(list_, {UiText(type)});
  item->setData(kColumnType, kTypeNameRole, item->text(kColumnType));
  item->setCheckState(kColumnType, Qt::Unchecked);
  return list_->topLevelItemCount() - 1;
}

void ResultsWindow::SetCell(int row, int column, const std::string& text) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (!item || column < kColumnType || column > kColumnPath) return;
  // Paths are shown as they are; the other cells in the interface language.
  const QString value = column == kColumnPath ? QString::fromStdString(text) : UiText(text);
  item->setText(column, value);
  if (column == kColumnType) item->setData(kColumnType, kTypeNameRole, value);
  // A long path is cut in the middle; the tooltip shows all of it.
  if (column == kColumnPath) item->setToolTip(kColumnPath, value);
}

void ResultsWindow::DeleteRow(int row) { delete list_->takeTopLevelItem(row); }

void ResultsWindow::DeleteAllRows() { list_->clear(); }

void ResultsWindow::SetStatus(const std::string& text) {
  status_->setText(UiText(text));
}

// The button comes back when a pass has ended; so do the tick boxes, which a
// clean made read-only while it ran.
void ResultsWindow::EnableCleanButton(bool enabled) {
  clean_->setEnabled(enabled);
  if (enabled) SetTicksEditable(true);
}

void ResultsWindow::SetRowTicked(int row, bool ticked) {
  if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
    item->setCheckState(kColumnType, ticked ? Qt::Checked : Qt::Unchecked);
  }
}

// The reason leads the type cell, so that a narrow column cuts the rule's name
// and never the reason; the tooltips of the type and size cells say it in full.
void ResultsWindow::SetRowReason(int row, const std::string& reason) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (!item) return;
  const QString name = item->data(kColumnType, kTypeNameRole).toString();
  const QString why = UiText(reason);
  const bool kept = !why.isEmpty();
  const QString shown = QCoreApplication::translate("ResultsWindow", "【%1】%2").arg(why, name);
  const QString tip = QCoreApplication::translate("ResultsWindow", "未能清理：%1").arg(why);
  item->setText(kColumnType, kept ? shown : name);
  for (int column : {kColumnType, kColumnSize}) {
    item->setToolTip(column, kept ? tip : QString());
    item->setForeground(column, kept ? QBrush(kKeptRowColor) : QBrush());
  }
}

void ResultsWindow::SetProgress(int64_t done, int64_t total) {
  if (total == 0) {
    progress_->setRange(0, 0);  // busy
    return;
  }
  progress_->setRange(0, kProgressSteps);
  if (total < 0) {
    progress_->reset();
    return;
  }
  const double share = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
  progress_->setValue(static_cast<int>(share * kProgressSteps));
}

void ResultsWindow::ShowError(const std::string& text, const std::string& title) {
  ShowErrorBox(this, text, title);
}

bool ResultsWindow::StopRequested() { return workerView_.StopRequested(); }

void ResultsWindow::closeEvent(QCloseEvent* event) {
  StopWorker(state_.WorkerThread, workerView_);
  event->accept();
}

bool ResultsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    CopySelectedPath();
  }
  return QWidget::eventFilter(watched, event);
}

void ResultsWindow::AskToClean() {
  // The button is enabled only once a pass has ended, so no worker writes the
  // state from here on.
  JoinWorker(state_.WorkerThread);
  CopyTicks(ListTicks(), state_);
  if (NothingTicked(state_)) {
    ShowNoticeBox(this, kNothingTickedText, kNothingTickedTitle);
    return;
  }
  const std::string question = CleanQuestionText(SelectedForClean(state_), CleanPlaceText(state_));
  auto* box = new QMessageBox(QMessageBox::Question, UiText(kCleanQuestionTitle),
                              UiText(question), QMessageBox::NoButton, this);
  QPushButton* confirm = box->addButton(UiText(kConfirmCleanText), QMessageBox::AcceptRole);
  QPushButton* cancel = box->addButton(UiText(kCancelCleanText), QMessageBox::RejectRole);
  box->setDefaultButton(confirm);
  box->setEscapeButton(cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(confirm, &QPushButton::clicked, this, &ResultsWindow::StartCleanPass);
  box->open();
}

void ResultsWindow::StartCleanPass() {
  if (workerView_.StopRequested()) return;  // the window is closing
  // Disabled here at once, not only by the pass: its own update reaches the
  // window later, and a second click meanwhile must not start a second clean.
  clean_->setEnabled(false);
  // The clean has taken the ticks: a tick changed now would change nothing.
  SetTicksEditable(false);
  StartWorker(state_.WorkerThread, [this] { CleanPass(state_, platform_, workerView_); });
}

std::vector<bool> ResultsWindow::ListTicks() const {
  std::vector<bool> ticks;
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    ticks.push_back(list_->topLevelItem(row)->checkState(kColumnType) == Qt::Checked);
  }
  return ticks;
}

void ResultsWindow::SetTicksEditable(bool editable) {
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    item->setFlags(item->flags().setFlag(Qt::ItemIsUserCheckable, editable));
  }
}

void ResultsWindow::CopySelectedPath() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;
  QGuiApplication::clipboard()->setText(selected.first()->text(kColumnPath));
}

}  // namespace qm
