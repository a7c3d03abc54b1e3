// The runs without a window: --scan lists what the scan finds, --clean scans,
// cleans what the rows' first ticks take and lists what went and what stayed.
// Both run the same passes as the results window, reporting to a HeadlessView.
#pragma once

#include <ostream>
#include <string>

#include "app/command_line.h"
#include "platform/platform.h"

namespace qm {

// Runs the scan or clean that `line` asks for over `platform` and prints the
// outcome to `out` (lines, or one JSON document with --json) and any error to
// `error`. Returns kExitDone, kExitError (the rules did not load), or
// kExitSomethingStayed (a clean left items behind).
int RunHeadless(const CommandLine& line, Platform& platform, const std::string& rulesBlob,
                std::ostream& out, std::ostream& error);

}  // namespace qm
