// The runs without a window: --scan lists what the scan finds, --clean scans,
// cleans what the rows' first ticks take and lists what went and what stayed.
// Both run the same passes as the results window, reporting to a HeadlessView.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/platform.h"
#include "platform/wine_server.h"
#include "scan/app_state.h"

namespace qm {

// What a run without a window works on: its places (with a name each when
// there are several), the remembered keep list and unticked rules, and how it
// learns that Wine runs in a place (a place's HostPath; tests give their own).
struct HeadlessRun {
  std::vector<ScanPlace> places;
  std::vector<std::string> keepList{};
  std::vector<std::string> untickedRules{};
  std::function<bool(const std::string& hostPath)> wineRunning = [](const std::string& hostPath) {
    return WineServerRunning(hostPath);
  };
};

// Runs the scan or clean that `line` asks for over the places in turn and
// prints the outcome to `out` (lines, or one JSON document with --json) and
// any error to `error`. With several places a text line starts with the
// place's name, and a JSON row names its place; every JSON row has its host
// path ("linuxPath"). A clean leaves out a place where Wine runs, saying so
// on `error`, unless line.evenIfRunning. Returns kExitDone, kExitError (the
// rules did not load), or kExitSomethingStayed (a clean left items behind or
// left a place out).
int RunHeadless(const CommandLine& line, const HeadlessRun& run, const std::string& rulesBlob,
                std::ostream& out, std::ostream& error);
// The same over one place without a name: `platform`'s drives.
int RunHeadless(const CommandLine& line, Platform& platform, const std::string& rulesBlob,
                std::ostream& out, std::ostream& error);

}  // namespace qm
