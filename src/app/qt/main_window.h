// The first window: the user ticks junk categories, chooses the place to
// clean and presses "开始搜寻". A successful start decodes and loads the rules
// carried in the program, records the ticked categories and opens the results
// window over the chosen place; the main window then closes for good. Run
// modally (exec()); it ends with the results window open, or with none when
// the user left.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>

#include "app/place_choice.h"
#include "app/qt/results_window.h"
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
  MainWindow(AppState& state, PlaceChoice places, std::string rulesBlob);
  ~MainWindow() override;

  // The results window opened by a successful start, handed over to the
  // caller (it outlives this window); null before that.
  std::unique_ptr<ResultsWindow> TakeResultsWindow();
  // The platform of the chosen place, which the results window works on: the
  // caller keeps it until the results window is gone.
  std::unique_ptr<Platform> TakePlatform();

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

 private:
  void DisableCategoriesWithoutRules();
  void ListPlaces();
  void ChoosePlace(int index);
  void Browse();
  void PickFolder(const QString& folder);
  void StartSearch();

  AppState& state_;
  PlaceChoice places_;
  const std::string rulesBlob_;
  std::unique_ptr<Platform> platform_;  // of the chosen place; null when there is none
  QGroupBox* group_;
  std::array<QCheckBox*, 4> boxes_;
  QPushButton* start_;
  QPushButton* exit_;
  QLabel* placeLabel_;
  QComboBox* placeBox_;
  QPushButton* browse_;
  std::unique_ptr<ResultsWindow> results_;
};

}  // namespace qm
