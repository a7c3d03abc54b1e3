#include "app/qt/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <utility>

#include "app/qt/window_setup.h"
#include "app/search_start.h"
#include "app/translation.h"

namespace qm {

namespace {

struct CategoryChoice {
  const char* text;
  bool ticked;
};

// In JunkCategory order; system junk and browser junk are ticked at first.
constexpr std::array<CategoryChoice, 4> kCategoryBoxes = {{
    {QT_TRANSLATE_NOOP("MainWindow", "系统垃圾"), true},
    {QT_TRANSLATE_NOOP("MainWindow", "注册表垃圾"), false},
    {QT_TRANSLATE_NOOP("MainWindow", "浏览器垃圾"), true},
    {QT_TRANSLATE_NOOP("MainWindow", "其他垃圾"), false},
}};

constexpr char kNoPlace[] = QT_TRANSLATE_NOOP("MainWindow", "未找到 Wine 环境");
constexpr char kWhatIsAPlace[] = QT_TRANSLATE_NOOP(
    "MainWindow",
    "没有找到可以清理的位置。\n\n"
    "Quillmoder 清理 Windows 程序在这台电脑上的家：Wine 环境（含有 drive_c 或 dosdevices "
    "文件夹的文件夹，例如 ~/.wine，或 Steam、Lutris、Bottles 等为程序建立的环境），"
    "以及挂载的 Windows 分区。\n\n"
    "请点“浏览...”选择这样一个文件夹，或在命令行用 --prefix 文件夹 指定。");
// A text marked with QT_TRANSLATE_NOOP above, in the interface language.
QString Tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// The drop-down is narrow; its list opens wide enough for the paths.
constexpr int kPlaceListWidth = 520;

}  // namespace

MainWindow::MainWindow(AppState& state, PlaceChoice places, std::string rulesBlob)
    : state_(state),
      places_(std::move(places)),
      rulesBlob_(std::move(rulesBlob)),
      group_(new QGroupBox(QCoreApplication::translate("MainWindow", "清理项"), this)),
      start_(new QPushButton(QCoreApplication::translate("MainWindow", "开始搜寻"), this)),
      exit_(new QPushButton(QCoreApplication::translate("MainWindow", "退出"), this)),
      placeLabel_(new QLabel(QCoreApplication::translate("MainWindow", "清理位置："), this)),
      placeBox_(new QComboBox(this)),
      browse_(new QPushButton(QCoreApplication::translate("MainWindow", "浏览..."), this)) {
  // The frame is one row taller than the first window's 181 pixels; every
  // control above that row keeps its place.
  SetUpWindow(*this, 50, 50, 298, 213);
  group_->setGeometry(8, 16, 136, 128);
  for (int k = 0; k < 4; ++k) {
    boxes_[k] = new QCheckBox(Tr(kCategoryBoxes[k].text), group_);
    boxes_[k]->setGeometry(8, 24 + 24 * k, 80, 16);
    boxes_[k]->setChecked(kCategoryBoxes[k].ticked);
  }
  start_->setGeometry(160, 24, 112, 32);
  exit_->setGeometry(160, 112, 112, 24);
  placeLabel_->setGeometry(8, 154, 64, 20);
  placeBox_->setGeometry(72, 152, 136, 24);
  placeBox_->view()->setMinimumWidth(kPlaceListWidth);
  placeLabel_->setBuddy(placeBox_);
  browse_->setGeometry(212, 152, 60, 24);
  connect(start_, &QPushButton::clicked, this, &MainWindow::StartSearch);
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
  connect(browse_, &QPushButton::clicked, this, &MainWindow::Browse);
  connect(placeBox_, &QComboBox::currentIndexChanged, this, &MainWindow::ChoosePlace);

  DisableCategoriesWithoutRules();
  ListPlaces();
}

MainWindow::~MainWindow() = default;

void MainWindow::TickCategories(const std::array<int32_t, 4>& ticks) {
  for (int k = 0; k < 4; ++k) {
    if (boxes_[k]->isEnabled()) boxes_[k]->setChecked(ticks[k] == 1);
  }
}

std::unique_ptr<ResultsWindow> MainWindow::TakeResultsWindow() { return std::move(results_); }

std::unique_ptr<Platform> MainWindow::TakePlatform() { return std::move(platform_); }

void MainWindow::DisableCategoriesWithoutRules() {
  const std::array<bool, 4> withRules = CategoriesWithRules(rulesBlob_, state_.RulesKey);
  for (int k = 0; k < 4; ++k) {
    if (withRules[k]) continue;
    boxes_[k]->setChecked(false);
    boxes_[k]->setEnabled(false);
    boxes_[k]->setToolTip(QCoreApplication::translate("MainWindow", "暂无规则"));
  }
}

// Fills the drop-down from places_ and chooses its first place.
void MainWindow::ListPlaces() {
  {
    const QSignalBlocker quiet(placeBox_);
    placeBox_->clear();
    for (const Place& place : places_.places) {
      const QString text = UiText(PlaceText(place, places_.sources.home));
      placeBox_->addItem(text);
      placeBox_->setItemData(placeBox_->count() - 1, text, Qt::ToolTipRole);
    }
    if (places_.places.empty()) placeBox_->addItem(Tr(kNoPlace));
    placeBox_->setCurrentIndex(0);
  }
  ChoosePlace(0);
}

void MainWindow::ChoosePlace(int index) {
  if (index < 0 || static_cast<size_t>(index) >= places_.places.size()) {
    platform_.reset();
    state_.PlaceText.clear();
    state_.DriveCFolder.clear();
    placeBox_->setToolTip({});
    return;
  }
  const Place& place = places_.places[static_cast<size_t>(index)];
  platform_ = places_.openPlatform(place);
  state_.SystemInfo = ReadSystemInfo(*platform_);
  state_.PlaceText = PlaceText(place, places_.sources.home);
  const auto driveC = place.drives.find('C');
  state_.DriveCFolder = driveC == place.drives.end() ? std::string() : driveC->second;
  placeBox_->setToolTip(UiText(state_.PlaceText));
}

void MainWindow::Browse() {
  auto* dialog = new QFileDialog(this, QCoreApplication::translate("MainWindow", "选择清理位置"),
                                 QString::fromStdString(places_.sources.home));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  // Most places live in hidden folders: ~/.wine, ~/.local/share/...
  dialog->setFilter(dialog->filter() | QDir::Hidden);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QFileDialog::fileSelected, this, &MainWindow::PickFolder);
  dialog->open();
}

void MainWindow::PickFolder(const QString& folder) {
  Place place;
  if (!PlaceAt(folder.toStdString(), places_.sources, &place)) {
    ShowErrorBox(this, NotAPlaceText(folder.toStdString()), "清理位置");
    return;
  }
  PutFirst(place, &places_.places);
  ListPlaces();
}

void MainWindow::StartSearch() {
  if (!platform_) {
    ShowNoticeBox(this, Tr(kWhatIsAPlace).toStdString(), Tr(kNoPlace).toStdString());
    return;
  }
  std::array<bool, 4> ticked{};
  for (int k = 0; k < 4; ++k) ticked[k] = boxes_[k]->isChecked();
  if (!PrepareSearch(state_, rulesBlob_, ticked)) {
    ShowErrorBox(this, kRulesFailedText, kRulesFailedTitle);
    return;
  }
  results_ = std::make_unique<ResultsWindow>(state_, *platform_, rulesBlob_);
  results_->show();
  accept();  // shown first, so that the process never has no window
}

}  // namespace qm
