// The process around its one AppState: start-up, the two windows in turn, and
// the release of the state at the end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/place_choice.h"
#include "app/settings.h"
#include "scan/app_state.h"

namespace qm {

// Runs the program on an existing QApplication: builds the state, copies the
// rules key into it, shows the main window modally with the places to choose
// from, then runs the message loop while the results window lives on the
// chosen place. Every way out (the main window closed
// or left by its exit button, the results window closed during a scan, a
// clean or neither) returns here, and the state is released once, after the
// worker has returned. `rulesBlob` is normally EmbeddedRulesBlob();
// `firstTicks`, when given, are the category boxes ticked at first (see
// MainWindow::TickCategories). Returns the exit code, 0.
// "返回" in the results window shows the main window again with the same
// place and categories. `settings`, when given, are the remembered choices
// the windows start with and keep up to date. With `startSearch` the first
// search starts at once, as if "开始搜寻" were clicked.
int RunQuillmoder(PlaceChoice places, const std::string& rulesBlob,
                  const std::optional<std::array<int32_t, 4>>& firstTicks = std::nullopt,
                  SettingsStore* settings = nullptr, bool startSearch = false);

// Forgets what the last search found and which categories it took, before
// the next one.
void ClearSearch(AppState& state);

}  // namespace qm
