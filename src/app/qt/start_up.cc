#include "app/qt/start_up.h"

#include <QApplication>
#include <memory>

#include "app/qt/main_window.h"
#include "app/qt/results_window.h"
#include "rules/rules_decoder.h"
#include "scan/app_state.h"

namespace qm {

int RunQuillmoder(PlaceChoice places, const std::string& rulesBlob,
                  const std::optional<std::array<int32_t, 4>>& firstTicks) {
  // Declared before the windows, so they are released after them: by then the
  // results window has stopped its worker and waited for it. This is the one
  // place the state goes, on every path out of this function.
  AppState state;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<ResultsWindow> results;

  state.RulesKey = EmbeddedRulesKey();
  {
    MainWindow mainWindow(state, std::move(places), rulesBlob);
    if (firstTicks) mainWindow.TickCategories(*firstTicks);
    mainWindow.exec();
    platform = mainWindow.TakePlatform();
    results = mainWindow.TakeResultsWindow();
  }
  // The loop ends when the results window closes, the last window to close.
  if (results) QApplication::exec();
  return 0;
}

}  // namespace qm
