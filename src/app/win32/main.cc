// Quillmoder for Windows: a junk-file cleaner for this machine's own drives.
// It opens its first window, where the user ticks the junk categories, then
// the results window, where the junk found is listed and cleaned.
#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "app/win32/main_window.h"
#include "app/win32/results_window.h"
#include "platform/platform.h"
#include "rules/rules_decoder.h"
#include "scan/app_state.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // First of all: a drive without a disk fails its call instead of raising
  // the system's "no disk" box.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  const INITCOMMONCONTROLSEX controls = {
      sizeof(INITCOMMONCONTROLSEX),
      ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  // Declared before the windows, so that it is released after them: by then
  // the results window has stopped its worker and waited for it.
  qm::AppState state;
  state.RulesKey = qm::EmbeddedRulesKey();
  const std::unique_ptr<qm::Platform> platform = qm::Platform::FromEnvironment();
  std::unique_ptr<qm::win32::ResultsWindow> results;
  {
    qm::win32::MainWindow mainWindow(state, *platform, qm::EmbeddedRulesBlob());
    results = mainWindow.Run();
  }
  if (results) results->Run();
  return 0;
}
