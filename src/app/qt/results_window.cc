#include "app/qt/results_window.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

#include "app/clean_question.h"
#include "app/results_layout.h"
#include "app/texts.h"
#include "app/qt/window_setup.h"
#include "app/translation.h"
#include "app/worker.h"
#include "clean/clean_pass.h"
#include "platform/wine_server.h"
#include "scan/junk_scanner.h"
#include "scan/registry_scanner.h"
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

// Where a row keeps its rule's name while the type cell also shows a reason,
// the name as the rules give it (for the remembered unticked rules), and its
// path on this machine.
constexpr int kTypeNameRole = Qt::UserRole;
constexpr int kRuleNameRole = Qt::UserRole + 1;
constexpr int kHostPathRole = Qt::UserRole + 2;
// True on a row whose folder this user may not list: its box never takes a tick.
constexpr int kNeedsAdminRole = Qt::UserRole + 3;

// Rows whose items did not all go are drawn in this colour.
const QColor kKeptRowColor(0xb0, 0x20, 0x20);

// What "始终保留" puts on the keep list for a row: its host path, or the key
// of a registry row, which has no place in the file system. Empty for none.
std::string KeptPathOf(const QTreeWidgetItem* item) {
  const std::string host = item->data(kColumnPath, kHostPathRole).toString().toStdString();
  const std::string path = item->text(kColumnPath).toStdString();
  return host.empty() && IsRegistryPath(path) ? RegKeyPath(path) : host;
}

}  // namespace

ResultsWindow::ResultsWindow(AppState& state, Platform& platform, std::string rulesBlob)
    : ResultsWindow(state, {{.Platform = &platform, .SystemInfo = state.SystemInfo}}, std::move(rulesBlob)) {}

ResultsWindow::ResultsWindow(AppState& state, std::vector<ScanPlace> places, std::string rulesBlob,
                             SettingsStore* settings)
    : openFolder([](const std::string& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
      }),
      wineRunning([](const std::string& hostPath) { return WineServerRunning(hostPath); }),
      state_(state),
      places_(std::move(places)),
      rulesBlob_(std::move(rulesBlob)),
      settings_(settings),
      status_(new QLabel(QCoreApplication::translate("ResultsWindow", "等待用户操作..."), this)),
      list_(new QTreeWidget(this)),
      exit_(new QPushButton(QCoreApplication::translate("ResultsWindow", "退出"), this)),
      clean_(new QPushButton(QCoreApplication::translate("ResultsWindow", "清理所有垃圾"), this)),
      back_(new QPushButton(QCoreApplication::translate("ResultsWindow", "返回"), this)),
      progress_(new QProgressBar(this)),
      workerView_(*this, *this) {
  SetUpWindow(*this, 50, 50, 620, 368);
  // The first size is the smallest; the window grows and maximises.
  setMinimumSize(size());
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

  list_->setHeaderLabels({QCoreApplication::translate("ResultsWindow", "垃圾类型"),
                          QCoreApplication::translate("ResultsWindow", "大小"),
                          QCoreApplication::translate("ResultsWindow", "垃圾路径"),
                          QCoreApplication::translate("ResultsWindow", "位置")});
  // The place column, with several places only, comes after the type. A
  // hidden column is never moved: the header would keep room for it.
  if (places_.size() < 2) {
    list_->setColumnHidden(kColumnPlace, true);
  } else {
    list_->header()->moveSection(kColumnPlace, kColumnSize);
  }
  list_->header()->setStretchLastSection(false);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAllColumnsShowFocus(true);
  list_->setItemDelegateForColumn(kColumnPath, new PathColumnDelegate(list_));
  list_->viewport()->installEventFilter(this);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  LayOut();

  clean_->setEnabled(false);
  // Enter presses the focused button, as Space does.
  exit_->setAutoDefault(true);
  clean_->setAutoDefault(true);
  back_->setAutoDefault(true);
  connect(exit_, &QPushButton::clicked, this, &QWidget::close);
  connect(clean_, &QPushButton::clicked, this, &ResultsWindow::AskToClean);
  connect(back_, &QPushButton::clicked, this, &ResultsWindow::GoBack);
  connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QWidget::close);
  connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this,
          &ResultsWindow::CopySelectedPath);
  connect(list_, &QTreeWidget::itemChanged, this, &ResultsWindow::TickChanged);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* item = list_->itemAt(at);
    if (!item) return;
    list_->setCurrentItem(item);
    RowMenu(list_->indexOfTopLevelItem(item))->popup(list_->viewport()->mapToGlobal(at));
  });

  SetProgress(0, 0);
  StartWorker(state_.WorkerThread, [this] {
    ScanPlaces(state_, places_, workerView_, rulesBlob_);
    workerView_.SetProgress(0, -1);
  });
}

ResultsWindow::~ResultsWindow() { StopWorker(state_.WorkerThread, workerView_); }

int ResultsWindow::AppendRow(const std::string& type) {
  const QSignalBlocker quiet(list_);
  auto* item = new QTreeWidgetItem(list_, {UiText(type)});
  item->setData(kColumnType, kTypeNameRole, item->text(kColumnType));
  // A long row text (a leftover's names where its saves go) is cut at the
  // column's edge; the tooltip holds all of it.
  item->setToolTip(kColumnType, item->text(kColumnType));
  item->setData(kColumnType, kRuleNameRole, QString::fromStdString(type));
  item->setCheckState(kColumnType, Qt::Unchecked);
  return list_->topLevelItemCount() - 1;
}

void ResultsWindow::SetCell(int row, int column, const std::string& text) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (!item || column < kColumnType || column > kColumnHostPath) return;
  const QSignalBlocker quiet(list_);
  if (column == kColumnHostPath) {
    item->setData(kColumnPath, kHostPathRole, QString::fromStdString(text));
  } else {
    // Paths are shown as they are; the other cells in the interface language.
    const QString value = column == kColumnPath ? QString::fromStdString(text) : UiText(text);
    item->setText(column, value);
    if (column == kColumnType) {
      item->setData(kColumnType, kTypeNameRole, value);
      item->setToolTip(kColumnType, value);
    }
    if (column == kColumnPlace) item->setToolTip(kColumnPlace, value);
  }
  // A long path is cut in the middle; the tooltip shows all of it, and where
  // it is on this machine.
  if (column == kColumnPath || column == kColumnHostPath) {
    const QString host = item->data(kColumnPath, kHostPathRole).toString();
    const QString path = item->text(kColumnPath);
    item->setToolTip(kColumnPath, host.isEmpty() || host == path ? path : path + "\n" + host);
  }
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
  if (!enabled) return;
  SetTicksEditable(true);
  // The first time the button comes back, the scan has just ended.
  if (scanned_) return;
  scanned_ = true;
  showingScan_ = true;
  JoinWorker(state_.WorkerThread);
  SetStatus(SelectionStatusText(state_));
}

void ResultsWindow::SetRowTicked(int row, bool ticked) {
  const QSignalBlocker quiet(list_);
  if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
    item->setCheckState(kColumnType, ticked ? Qt::Checked : Qt::Unchecked);
  }
}

// The reason leads the type cell, so that a narrow column cuts the rule's name
// and never the reason; the tooltips of the type and size cells say it in full,
// the type cell's followed by the whole name.
void ResultsWindow::SetRowReason(int row, const std::string& reason) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (!item) return;
  const QSignalBlocker quiet(list_);
  const QString name = item->data(kColumnType, kTypeNameRole).toString();
  const bool kept = !reason.empty();
  const QString tip =
      reason == kKeptReason
          ? QCoreApplication::translate("ResultsWindow", "保留列表里有这个路径：不会清理。")
          : QCoreApplication::translate("ResultsWindow", "未能清理：%1").arg(UiText(reason));
  item->setText(kColumnType, QString::fromStdString(WithReason(reason, name.toStdString())));
  // A folder this user may not list holds nothing to tick: its box stays
  // empty (a registry row that needs the same rights may hold entries,
  // ticked, which the user may untick).
  if (reason == kNeedsAdminReason && item->checkState(kColumnType) == Qt::Unchecked) {
    item->setData(kColumnType, kNeedsAdminRole, true);
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
  }
  item->setToolTip(kColumnType, kept ? tip + '\n' + name : name);
  item->setToolTip(kColumnSize, kept ? tip : QString());
  for (int column : {kColumnType, kColumnSize}) {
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

void ResultsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void ResultsWindow::LayOut() {
  const ResultsLayout layout = LayOutResults(width(), height());
  const auto put = [](QWidget* widget, const Bounds& at) {
    widget->setGeometry(at.x, at.y, at.width, at.height);
  };
  put(status_, layout.status);
  put(list_, layout.list);
  put(exit_, layout.exit);
  put(progress_, layout.progress);
  put(back_, layout.back);
  put(clean_, layout.clean);
  // The first widths fill the first list; with a place column the path gives
  // it room. The path takes extra room first, then the type (and its
  // reason), then the place.
  const bool places = !list_->isColumnHidden(kColumnPlace);
  const std::vector<int> first = {150, 80, places ? 240 : 350, places ? 110 : 0};
  // What each column's widest text needs, with room for the margins (and the
  // type column's tick box).
  std::vector<int> wanted = first;
  const QFontMetrics metrics = list_->fontMetrics();
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    for (int column = 0; column < static_cast<int>(first.size()); ++column) {
      const int margin = column == kColumnType ? 40 : 16;
      wanted[column] = std::max(wanted[column], metrics.horizontalAdvance(item->text(column)) + margin);
    }
  }
  const std::vector<int> widths =
      SpreadColumns(first, wanted, {kColumnPath, kColumnType, kColumnPlace},
                    layout.list.width - LayOutResults(0, 0).list.width);
  for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
    list_->setColumnWidth(column, widths[column]);
  }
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
  // Places where Wine runs are left out unless the user says otherwise; the
  // figures name what the default takes.
  const std::vector<size_t> running = RunningPlaces(state_, places_, wineRunning);
  LeaveOutPlaces(state_, running);
  std::string warning;
  if (!running.empty()) {
    std::vector<std::string> names;
    for (size_t place : running) {
      names.push_back(places_[place].Name.empty() ? places_[place].HostPath : places_[place].Name);
    }
    warning = RunningWineText(names);
  }
  // Leftovers of prefixes where Wine runs stay whatever the answer.
  const std::vector<std::string> games = RunningLeftovers(state_, wineRunning);
  if (!games.empty()) warning += (warning.empty() ? "" : "\n") + RunningLeftoversText(games);
  std::string question = CleanQuestionText(SelectedForClean(state_), CleanPlaceText(state_));
  if (!warning.empty()) question = warning + "\n\n" + question;
  auto* box = new QMessageBox(warning.empty() ? QMessageBox::Question : QMessageBox::Warning,
                              UiText(kCleanQuestionTitle), UiText(question), QMessageBox::NoButton,
                              this);
  QPushButton* confirm = box->addButton(UiText(running.empty() ? kConfirmCleanText : kLeaveOutText),
                                        QMessageBox::AcceptRole);
  if (!running.empty()) {
    QPushButton* anyway = box->addButton(UiText(kCleanAnywayText), QMessageBox::DestructiveRole);
    connect(anyway, &QPushButton::clicked, this, [this] {
      LeaveOutPlaces(state_, {});
      StartCleanPass();
    });
  }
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
  showingScan_ = false;
  // The clean has taken the ticks: a tick changed now would change nothing.
  SetTicksEditable(false);
  StartWorker(state_.WorkerThread, [this] { CleanPass(state_, places_, workerView_); });
}

std::vector<bool> ResultsWindow::ListTicks() const {
  std::vector<bool> ticks;
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    ticks.push_back(list_->topLevelItem(row)->checkState(kColumnType) == Qt::Checked);
  }
  return ticks;
}

void ResultsWindow::SetTicksEditable(bool editable) {
  const QSignalBlocker quiet(list_);
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    const bool needsAdmin = item->data(kColumnType, kNeedsAdminRole).toBool();
    item->setFlags(item->flags().setFlag(Qt::ItemIsUserCheckable, editable && !needsAdmin));
  }
}

void ResultsWindow::CopySelectedPath() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;
  QGuiApplication::clipboard()->setText(selected.first()->text(kColumnPath));
}

void ResultsWindow::TickChanged(QTreeWidgetItem* item, int column) {
  if (column != kColumnType) return;
  const bool ticked = item->checkState(kColumnType) == Qt::Checked;
  if (settings_) {
    const std::string rule = item->data(kColumnType, kRuleNameRole).toString().toStdString();
    std::vector<std::string>& unticked = settings_->settings.unticked;
    if (ticked ? RemoveEntry(&unticked, rule) : AddOnce(&unticked, rule)) settings_->Save();
  }
  // While the label shows the scan's figures, it follows the ticks.
  if (showingScan_) {
    CopyTicks(ListTicks(), state_);
    SetStatus(SelectionStatusText(state_));
  }
}

QMenu* ResultsWindow::RowMenu(int row) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (!item) return menu;
  const QString path = item->text(kColumnPath);
  const std::string host = item->data(kColumnPath, kHostPathRole).toString().toStdString();
  // A path ending in a separator is the folder whose files are junk; any
  // other names an entry in its folder.
  const std::string folder = host.ends_with('/') ? host : host.substr(0, host.find_last_of('/') + 1);
  QAction* open = menu->addAction(QCoreApplication::translate("ResultsWindow", "打开所在文件夹"),
                                  this, [this, folder] { openFolder(folder); });
  menu->addAction(QCoreApplication::translate("ResultsWindow", "复制路径"), this,
                  [path] { QGuiApplication::clipboard()->setText(path); });
  QAction* copyHost =
      menu->addAction(QCoreApplication::translate("ResultsWindow", "复制 Linux 路径"), this,
                      [host] { QGuiApplication::clipboard()->setText(QString::fromStdString(host)); });
  QAction* keep = menu->addAction(QCoreApplication::translate("ResultsWindow", "始终保留"), this,
                                  [this, item] { KeepRow(item); });
  for (QAction* action : {open, copyHost}) action->setEnabled(!host.empty());
  keep->setEnabled(!KeptPathOf(item).empty());
  return menu;
}

void ResultsWindow::KeepRow(QTreeWidgetItem* item) {
  const int row = list_->indexOfTopLevelItem(item);
  if (row < 0) return;
  const std::string kept = KeptPathOf(item);
  if (kept.empty()) return;
  if (settings_ && AddOnce(&settings_->settings.keep, kept)) settings_->Save();
  SetRowTicked(row, false);
  SetRowReason(row, kKeptReason);
  if (showingScan_) {
    CopyTicks(ListTicks(), state_);
    SetStatus(SelectionStatusText(state_));
  }
}

void ResultsWindow::GoBack() {
  wentBack_ = true;
  close();
}

}  // namespace qm
