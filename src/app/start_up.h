// The process around its one AppState: start-up, the two windows in turn, and
// the release of the state at the end.
#pragma once

#include <string>

#include "platform/platform.h"
#include "scan/app_state.h"

namespace qm {

// The system facts the path placeholders use, as the platform reports them.
SystemInfo ReadSystemInfo(Platform& platform);

// Runs the program on an existing QApplication: builds the state, copies the
// rules key into it, shows the main window modally, then runs the message
// loop while the results window lives. Every way out (the main window closed
// or left by its exit button, the results window closed during a scan, a
// clean or neither) returns here, and the state is released once, after the
// worker has returned. `rulesBlob` is normally EmbeddedRulesBlob(). Returns
// the exit code, 0. `driveCFolder` is the host folder of the platform's drive
// C:, which the question before a clean names.
int RunQuillmoder(Platform& platform, const std::string& rulesBlob, const std::string& driveCFolder);

}  // namespace qm
