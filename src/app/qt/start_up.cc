#include "app/qt/start_up.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "app/qt/main_window.h"
#include "app/qt/results_window.h"
#include "rules/rules_decoder.h"
#include "scan/app_state.h"

namespace qm {

int RunQuillmoder(PlaceChoice places, const std::string& rulesBlob,
                  const std::optional<std::array<int32_t, 4>>& firstTicks, SettingsStore* settings,
                  bool startSearch) {
  // Declared before the windows, so they are released after them: by then the
  // results window has stopped its worker and waited for it. This is the one
  // place the state goes, on every path out of this function.
  AppState state;
  std::unique_ptr<OpenedPlaces> opened;
  std::unique_ptr<ResultsWindow> results;

  state.RulesKey = EmbeddedRulesKey();
  std::optional<std::array<int32_t, 4>> ticks = firstTicks;
  int chosen = -1;
  // "返回" in the results window brings the first window back with the same
  // places, choice and boxes, for a search afresh.
  while (true) {
    {
      MainWindow mainWindow(state, std::move(places), rulesBlob, settings);
      if (ticks) mainWindow.TickCategories(*ticks);
      if (chosen >= 0) mainWindow.ChoosePlaceAt(chosen);
      if (startSearch) QTimer::singleShot(0, mainWindow.StartButton(), &QPushButton::click);
      startSearch = false;  // "返回" brings the window back for the user
      mainWindow.exec();
      opened = mainWindow.TakePlaces();
      results = mainWindow.TakeResultsWindow();
      places = mainWindow.Places();
      ticks = mainWindow.Ticks();
      chosen = mainWindow.ChosenPlace();
    }
    // The loop ends when the results window closes, the last window to close.
    if (!results) break;
    QApplication::exec();
    const bool back = results->WentBack();
    results.reset();
    opened.reset();
    if (!back) break;
    ClearSearch(state);
  }
  return 0;
}

void ClearSearch(AppState& state) {
  state.CategoryFlags = {};
  state.FoundItems.clear();
  state.ResultRows.clear();
  state.ScanTotalBytes = 0;
}

}  // namespace qm
