/*
 * Builds the first dialog, where the user ticks junk categories, chooses a place to clean and
 * starts the search, and offers the keep list and the registry backups. The constructor lays out
 * fixed-size widgets, disables categories that have no rules, and fills the place drop-down. It
 * then applies any remembered ticks and place. Each drop-down choice goes through ChoosePlace,
 * which opens the chosen places into opened_ and writes the place text, drive C folder and system
 * info into the shared AppState. StartSearch needs opened_, prepares the rules, saves the
 * settings, and hands over to a ResultsWindow before closing. With more than one place, drop-down
 * entry 0 is "all places" and place i sits at entry i+1; PlacesAt undoes this shift.
 */
#include "app/qt/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QListView>
#include <QListWidget>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <utility>

#include "app/qt/window_setup.h"
#include "app/search_start.h"
#include "app/translation.h"
#include "clean/registry_restore.h"

namespace qm {

namespace {

// A category box's label, marked for translation but stored untranslated, and whether the box
// starts ticked.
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

// %1 receives the number of places, so three places read as the "all places" text with 3.
constexpr char kAllPlaces[] = QT_TRANSLATE_NOOP("MainWindow", "全部位置（%1 个）");
constexpr char kKeepListTitle[] = QT_TRANSLATE_NOOP("MainWindow", "保留列表");
constexpr char kKeepListText[] =
    QT_TRANSLATE_NOOP("MainWindow", "这些路径和其中的一切永远不会被清理：");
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

MainWindow::MainWindow(AppState& state, PlaceChoice places, std::string rulesBlob,
                       SettingsStore* settings)
    : state_(state),
      places_(std::move(places)),
      rulesBlob_(std::move(rulesBlob)),
      settings_(settings),
      group_(new QGroupBox(QCoreApplication::translate("MainWindow", "清理项"), this)),
      start_(new QPushButton(QCoreApplication::translate("MainWindow", "开始搜寻"), this)),
      exit_(new QPushButton(QCoreApplication::translate("MainWindow", "退出"), this)),
      placeLabel_(new QLabel(QCoreApplication::translate("MainWindow", "清理位置："), this)),
      placeBox_(new QComboBox(this)),
      browse_(new QPushButton(QCoreApplication::translate("MainWindow", "浏览..."), this)),
      keepList_(new QPushButton(QCoreApplication::translate("MainWindow", "保留列表..."), this)),
      restore_(new QPushButton(QCoreApplication::translate("MainWindow", "恢复注册表..."), this)) {
  // The frame is two rows taller than the first window's 181 pixels; every
  // control above those rows keeps its place.
  SetUpWindow(*this, 50, 50, 298, 245);
  // The restore button sits in the two rows added below the first window's controls, at y 184.
  restore_->setGeometry(160, 184, 112, 24);
  connect(restore_, &QPushButton::clicked, this, &MainWindow::ShowRestoreList);
  group_->setGeometry(8, 16, 136, 128);
  // Box k goes to y 24 + 24k inside the group (24, 48, 72, 96), so four boxes fill the group's
  // 128-pixel height.
  for (int k = 0; k < 4; ++k) {
    boxes_[k] = new QCheckBox(Tr(kCategoryBoxes[k].text), group_);
    boxes_[k]->setGeometry(8, 24 + 24 * k, 80, 16);
    boxes_[k]->setChecked(kCategoryBoxes[k].ticked);
  }
  start_->setGeometry(160, 24, 112, 32);
  exit_->setGeometry(160, 112, 112, 24);
  placeLabel_->setGeometry(8, 154, 64, 20);
  placeBox_->setGeometry(72, 152, 136, 24);
  // Only the popup list is widened; the closed box keeps its 136-pixel width.
  placeBox_->view()->setMinimumWidth(kPlaceListWidth);
  placeLabel_->setBuddy(placeBox_);
  browse_->setGeometry(212, 152, 60, 24);
  keepList_->setGeometry(160, 72, 112, 24);
  connect(start_, &QPushButton::clicked, this, &MainWindow::StartSearch);
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
  connect(browse_, &QPushButton::clicked, this, &MainWindow::Browse);
  connect(keepList_, &QPushButton::clicked, this, &MainWindow::ShowKeepList);
  // ListPlaces blocks this signal while it refills the box and then calls ChoosePlace itself.
  connect(placeBox_, &QComboBox::currentIndexChanged, this, &MainWindow::ChoosePlace);

  // This runs before the remembered ticks are applied, and TickCategories skips disabled boxes, so
  // a remembered tick can never revive a category without rules.
  DisableCategoriesWithoutRules();
  // The first place found, not every place: cleaning them all, game leftovers
  // included, is the user's own choice (or a remembered one), as it is when
  // the command line names several places.
  ListPlaces(places_.named > 1 ? 0 : OffersAllPlaces() ? 1 : 0);
  keepList_->setVisible(settings_ != nullptr);
  if (!settings_) return;
  const Settings& remembered = settings_->settings;
  if (remembered.categoriesSaved) TickCategories(remembered.categories);
  // Places given on the command line take precedence over the remembered place.
  if (places_.named > 0) return;  // the places named now, not the one remembered
  if (remembered.place == kAllPlacesChoice) {
    // Index -1 is ignored by ChoosePlaceAt, so when there is no "all places" entry the entry
    // chosen by ListPlaces stays.
    ChoosePlaceAt(OffersAllPlaces() ? 0 : -1);
    return;
  }
  // A remembered path no longer among the places leaves the choice as it was. For places [A, B, C]
  // with B remembered, i is 1 and the entry is 2.
  for (size_t i = 0; i < places_.places.size(); ++i) {
    if (places_.places[i].hostPath != remembered.place) continue;
    ChoosePlaceAt(static_cast<int>(i) + (OffersAllPlaces() ? 1 : 0));
    break;
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::TickCategories(const std::array<int32_t, 4>& ticks) {
  for (int k = 0; k < 4; ++k) {
    // Any value other than 1 unticks the box.
    if (boxes_[k]->isEnabled()) boxes_[k]->setChecked(ticks[k] == 1);
  }
}

// Moving the pointer out leaves the member null, so a second call returns null.
std::unique_ptr<ResultsWindow> MainWindow::TakeResultsWindow() { return std::move(results_); }

// Like TakeResultsWindow, only the first call returns the places.
std::unique_ptr<OpenedPlaces> MainWindow::TakePlaces() { return std::move(opened_); }

// The index counts the "all places" entry when it is present.
int MainWindow::ChosenPlace() const { return placeBox_->currentIndex(); }

void MainWindow::ChoosePlaceAt(int index) {
  // QComboBox emits currentIndexChanged, and so runs ChoosePlace, only when the index actually
  // changes.
  if (index >= 0 && index < placeBox_->count()) placeBox_->setCurrentIndex(index);
}

std::array<int32_t, 4> MainWindow::Ticks() const {
  std::array<int32_t, 4> ticks{};
  for (int k = 0; k < 4; ++k) ticks[k] = boxes_[k]->isChecked() ? 1 : 0;
  return ticks;
}

// With places [A, B, C]: index 0 gives all three, index 2 gives B, and index 4 gives nothing. With
// one place, index 0 gives it. With none, the placeholder entry at 0 maps past the end and gives
// nothing.
std::vector<Place> MainWindow::PlacesAt(int index) const {
  if (OffersAllPlaces() && index == 0) return places_.places;
  const int at = index - (OffersAllPlaces() ? 1 : 0);
  if (at < 0 || static_cast<size_t>(at) >= places_.places.size()) return {};
  return {places_.places[static_cast<size_t>(at)]};
}

void MainWindow::DisableCategoriesWithoutRules() {
  // Yields one flag per category, in the same order as the boxes.
  const std::array<bool, 4> withRules = CategoriesWithRules(rulesBlob_, state_.RulesKey);
  for (int k = 0; k < 4; ++k) {
    if (withRules[k]) continue;
    boxes_[k]->setChecked(false);
    boxes_[k]->setEnabled(false);
    boxes_[k]->setToolTip(QCoreApplication::translate("MainWindow", "暂无规则"));
  }
}

// Fills the drop-down from places_ and chooses its entry `chosen`.
void MainWindow::ListPlaces(int chosen) {
  {
    // Without the blocker, clear() and each addItem could fire ChoosePlace and open places for
    // intermediate entries.
    const QSignalBlocker quiet(placeBox_);
    placeBox_->clear();
    if (OffersAllPlaces()) {
      const QString all = Tr(kAllPlaces).arg(places_.places.size());
      placeBox_->addItem(all);
      placeBox_->setItemData(0, all, Qt::ToolTipRole);
    }
    for (const Place& place : places_.places) {
      const QString text = UiText(PlaceText(place, places_.sources.home));
      placeBox_->addItem(text);
      placeBox_->setItemData(placeBox_->count() - 1, text, Qt::ToolTipRole);
    }
    // The placeholder keeps the drop-down from showing empty; PlacesAt maps it to no places.
    if (places_.places.empty()) placeBox_->addItem(Tr(kNoPlace));
    placeBox_->setCurrentIndex(chosen);
  }
  // Called directly, so the places are opened even when the new index equals the old one and Qt
  // would emit nothing.
  ChoosePlace(chosen);
}

void MainWindow::ChoosePlace(int index) {
  const std::vector<Place> chosen = PlacesAt(index);
  if (chosen.empty()) {
    // Clearing opened_ makes StartSearch show the explanation instead of searching. SystemInfo
    // keeps its last value.
    opened_.reset();
    state_.PlaceText.clear();
    state_.DriveCFolder.clear();
    placeBox_->setToolTip({});
    return;
  }
  // Every choice reopens its places, replacing the previous OpenedPlaces. SystemInfo comes from
  // the first opened place.
  opened_ = std::make_unique<OpenedPlaces>(chosen, places_.openPlatform);
  state_.SystemInfo = opened_->List().front().SystemInfo;
  if (chosen.size() > 1) {
    // Several places share no single drive C, so the folder is left empty.
    state_.PlaceText = Tr(kAllPlaces).arg(chosen.size()).toStdString();
    state_.DriveCFolder.clear();
  } else {
    const Place& place = chosen.front();
    state_.PlaceText = PlaceText(place, places_.sources.home);
    const auto driveC = place.drives.find('C');
    // Empty when the place maps no C drive.
    state_.DriveCFolder = driveC == place.drives.end() ? std::string() : driveC->second;
  }
  placeBox_->setToolTip(UiText(state_.PlaceText));
}

void MainWindow::Browse() {
  // The dialog is opened without blocking and deletes itself on close; a chosen folder arrives
  // through fileSelected.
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
  // A folder that PlaceAt rejects gets an error, and the place list is left unchanged.
  if (!PlaceAt(folder.toStdString(), places_.sources, &place)) {
    ShowErrorBox(this, NotAPlaceText(folder.toStdString()), "清理位置");
    return;
  }
  PutFirst(place, &places_.places);
  // The picked place now comes first, so it is entry 1 behind "all places" or entry 0 when it is
  // alone. One place found plus one picked makes two, so "all places" appears.
  ListPlaces(OffersAllPlaces() ? 1 : 0);
}

void MainWindow::StartSearch() {
  if (!opened_) {
    ShowNoticeBox(this, Tr(kWhatIsAPlace).toStdString(), Tr(kNoPlace).toStdString());
    return;
  }
  std::array<bool, 4> ticked{};
  for (int k = 0; k < 4; ++k) ticked[k] = boxes_[k]->isChecked();
  // On failure the window stays open and nothing is saved.
  if (!PrepareSearch(state_, rulesBlob_, ticked)) {
    ShowErrorBox(this, kRulesFailedText, kRulesFailedTitle);
    return;
  }
  if (settings_) {
    settings_->settings.categories = Ticks();
    settings_->settings.categoriesSaved = true;
    const std::vector<Place> chosen = PlacesAt(placeBox_->currentIndex());
    // "All places" is stored as kAllPlacesChoice; a single place is stored as its host path, which
    // the constructor matches on the next start.
    settings_->settings.place = chosen.size() > 1 ? kAllPlacesChoice : chosen.front().hostPath;
    settings_->Save();
    // The keep list and the unticked rules travel in the state to the results window.
    state_.KeepList = settings_->settings.keep;
    state_.UntickedRules = settings_->settings.unticked;
  }
  // The results window works on opened_'s places, which stay owned here until TakePlaces.
  results_ = std::make_unique<ResultsWindow>(state_, opened_->List(), rulesBlob_, settings_);
  results_->show();
  accept();  // shown first, so that the process never has no window
}

void MainWindow::ShowKeepList() {
  if (!settings_) return;
  // Each press builds a new dialog that deletes itself on close; keepListWindow_ then reads null.
  auto* window = new QDialog(this);
  window->setWindowTitle(Tr(kKeepListTitle));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->resize(520, 260);
  auto* list = new QListWidget(window);
  for (const std::string& path : settings_->settings.keep) list->addItem(QString::fromStdString(path));
  auto* remove = new QPushButton(QCoreApplication::translate("MainWindow", "移除"), window);
  auto* close = new QPushButton(QCoreApplication::translate("MainWindow", "关闭"), window);
  // Remove is enabled only while a row is current, following currentRowChanged.
  remove->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(remove);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(new QLabel(Tr(kKeepListText), window));
  layout->addWidget(list);
  layout->addLayout(buttons);
  connect(list, &QListWidget::currentRowChanged, remove, [remove](int row) { remove->setEnabled(row >= 0); });
  connect(remove, &QPushButton::clicked, window, [this, list] {
    QListWidgetItem* item = list->currentItem();
    if (!item) return;
    // Settings are saved only when RemoveEntry reports a change; the row leaves the list in either
    // case.
    if (RemoveEntry(&settings_->settings.keep, item->text().toStdString())) settings_->Save();
    delete item;
  });
  connect(close, &QPushButton::clicked, window, &QDialog::accept);
  keepListWindow_ = window;
  window->open();
}

void MainWindow::ShowRestoreList() {
  auto* window = new QDialog(this);
  window->setWindowTitle(QCoreApplication::translate("MainWindow", "恢复注册表"));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->resize(520, 260);
  auto* list = new QListWidget(window);
  for (const std::string& path : RegistryBackups()) list->addItem(QString::fromStdString(path));
  auto* restore = new QPushButton(QCoreApplication::translate("MainWindow", "恢复"), window);
  auto* close = new QPushButton(QCoreApplication::translate("MainWindow", "关闭"), window);
  restore->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(restore);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(window);
  // The label explains how backups come about when there are none yet.
  layout->addWidget(new QLabel(
      list->count() == 0 ? QCoreApplication::translate("MainWindow", "还没有注册表备份：清理注册表垃圾之前会自动备份。")
                         : QCoreApplication::translate("MainWindow", "清理注册表垃圾前写下的备份，最新的在前："),
      window));
  layout->addWidget(list);
  layout->addLayout(buttons);
  connect(list, &QListWidget::currentRowChanged, restore, [restore](int row) { restore->setEnabled(row >= 0); });
  connect(restore, &QPushButton::clicked, window, [this, list] {
    // The row's text is the backup's full path, passed on as is.
    if (QListWidgetItem* item = list->currentItem()) RestoreBackup(item->text().toStdString());
  });
  connect(close, &QPushButton::clicked, window, &QDialog::accept);
  restoreWindow_ = window;
  window->open();
}

void MainWindow::RestoreBackup(const std::string& file) {
  // The backup's name begins with its place's label; among the chosen
  // places the one it names, else the first.
  const std::vector<Place> chosen = PlacesAt(placeBox_->currentIndex());
  // Without a chosen place, or when its host path is empty, there is no registry to restore into.
  if (chosen.empty() || chosen.front().hostPath.empty()) {
    ShowErrorBox(restoreWindow_, RegStatusText(RegStatus::kNoRegistry), "恢复注册表");
    return;
  }
  // Keeps the part after the last '/'. With no '/', find_last_of returns npos, and npos + 1 wraps
  // to 0, so the whole string is kept.
  const std::string name = file.substr(file.find_last_of('/') + 1);
  Place place = chosen.front();
  std::unique_ptr<Platform> platform;
  // The first chosen place whose registry label, followed by "-", starts the file name wins. Each
  // candidate's platform is opened only to read its label.
  for (const Place& candidate : chosen) {
    std::unique_ptr<Platform> opened = Platform::FromPlace(candidate);
    if (!name.starts_with(opened->RegistryLabel() + "-")) continue;
    place = candidate;
    platform = std::move(opened);
    break;
  }
  // When no label matches, the first chosen place and its platform are used.
  if (!platform) platform = Platform::FromPlace(place);
  const QString question = QCoreApplication::translate("MainWindow", "把备份 %1 里的注册表项恢复到 %2（%3）吗？\n同名的值会被备份里的值替换。")
                               .arg(QString::fromStdString(name), QString::fromStdString(place.name),
                                    QString::fromStdString(place.hostPath));
  // No is the default button, and any answer other than Yes cancels.
  if (QMessageBox::question(restoreWindow_, QCoreApplication::translate("MainWindow", "恢复注册表"), question,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  const RegStatus status = RestoreRegistryBackup(*platform, file);
  // Every status other than kOk is shown as an error in the restore window.
  if (status != RegStatus::kOk) {
    ShowErrorBox(restoreWindow_, RegStatusText(status), "恢复注册表");
    return;
  }
  QMessageBox::information(restoreWindow_, QCoreApplication::translate("MainWindow", "恢复注册表"),
                           QCoreApplication::translate("MainWindow", "已恢复。"));
}

}  // namespace qm
