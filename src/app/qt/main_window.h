// The first window: the user ticks junk categories, chooses the place to
// clean and presses "开始搜寻". A successful start decodes and loads the rules
// carried in the program, records the ticked categories and opens the results
// window over the chosen place; the main window then closes for good. Run
// modally (exec()); it ends with the results window open, or with none when
// the user left.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/place_choice.h"
#include "app/qt/results_window.h"
#include "app/settings.h"
#include "platform/platform.h"
#include "scan/app_state.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qm {

class MainWindow final : public QDialog {
 public:
  // Fills state.SystemInfo from the platform of the place chosen at first
  // (and again for each place chosen): the window is made once per process.
  // A category without rules in `rulesBlob` gets a disabled, unticked box.
  // `state` must outlive the results window too.
  // With `settings`, the window starts with the remembered categories and
  // place and remembers the ones a search starts with; "保留列表..." shows
  // and edits their keep list.
  MainWindow(AppState& state, PlaceChoice places, std::string rulesBlob,
             SettingsStore* settings = nullptr);
  ~MainWindow() override;

  // The results window opened by a successful start, handed over to the
  // caller (it outlives this window); null before that.
  std::unique_ptr<ResultsWindow> TakeResultsWindow();
  // The places of the search started, with their platforms, which the
  // results window works on: the caller keeps them until it is gone.
  std::unique_ptr<OpenedPlaces> TakePlaces();
  // The places offered now (a folder picked with "浏览..." among them) and
  // the drop-down's choice, for the window that "返回" brings back.
  const PlaceChoice& Places() const { return places_; }
  int ChosenPlace() const;
  // Chooses the drop-down's entry `index`, when there is one.
  void ChoosePlaceAt(int index);
  // The ticked boxes, in JunkCategory order: 1 ticked, 0 not.
  std::array<int32_t, 4> Ticks() const;

  // Ticks box k when ticks[k] is 1 and unticks it otherwise; a box without
  // rules stays disabled and unticked.
  void TickCategories(const std::array<int32_t, 4>& ticks);

  // Check box k belongs to JunkCategory k.
  QCheckBox* CategoryBox(int category) const { return boxes_[category]; }
  QGroupBox* CategoryGroup() const { return group_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* ExitButton() const { return exit_; }
  QLabel* PlaceLabel() const { return placeLabel_; }
  QComboBox* PlaceBox() const { return placeBox_; }
  QPushButton* BrowseButton() const { return browse_; }
  QPushButton* KeepListButton() const { return keepList_; }
  QPushButton* RestoreButton() const { return restore_; }
  // The registry backups offered by "恢复注册表...", newest first; null
  // until that list is shown.
  QDialog* RestoreWindow() const { return restoreWindow_; }
  // The keep list's window, open once "保留列表..." was pressed; else null.
  QDialog* KeepListWindow() const { return keepListWindow_; }

 private:
  void DisableCategoriesWithoutRules();
  void ListPlaces(int chosen = 0);
  void ChoosePlace(int index);
  void Browse();
  void PickFolder(const QString& folder);
  void StartSearch();
  void ShowKeepList();
  // The list of registry backups; a question, then the chosen one put back
  // into the place it was named after among the chosen places.
  void ShowRestoreList();
  void RestoreBackup(const std::string& file);
  // The drop-down's entry `index` as places: every place for "全部位置".
  std::vector<Place> PlacesAt(int index) const;
  // True when the drop-down starts with "全部位置".
  bool OffersAllPlaces() const { return places_.places.size() > 1; }

  AppState& state_;
  PlaceChoice places_;
  const std::string rulesBlob_;
  SettingsStore* settings_;
  std::unique_ptr<OpenedPlaces> opened_;  // of the search started
  QGroupBox* group_;
  std::array<QCheckBox*, 4> boxes_;
  QPushButton* start_;
  QPushButton* exit_;
  QLabel* placeLabel_;
  QComboBox* placeBox_;
  QPushButton* browse_;
  QPushButton* keepList_;
  QPushButton* restore_;
  // Null once the window has closed (it deletes itself on close) or gone
  // down with this one.
  QPointer<QDialog> keepListWindow_;
  QPointer<QDialog> restoreWindow_;
  std::unique_ptr<ResultsWindow> results_;
};

}  // namespace qm
