// The one process-wide state record, built before the first window and
// released by the exit routine. At most one worker thread uses it at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "rules/rules_document.h"

namespace qm {

enum JunkCategory : int {
  kSystemJunk = 0,
  kRegistryJunk = 1,
  kBrowserJunk = 2,
  kOtherJunk = 3,
};

// Facts about the running system, filled when the main window is created.
struct SystemInfo {
  std::string UserName;
  std::string WindowsDirectory;  // no trailing backslash unless a drive root
  std::string SystemDirectory;
  std::string ProfileFolder = {};  // empty: "C:\Users\" followed by UserName
};

// One row of the results: a rule applied to one expanded path. Its found items
// are FoundItems[FirstItem, FirstItem + ItemCount). The scan appends one per
// evaluated path, shown or not; the clean reads the ticks and rewrites the list.
struct ResultRow {
  std::string Type;           // the rule's Name
  std::string Path;           // the expanded path
  int64_t Bytes = 0;          // what the scan measured (after a clean: what stayed)
  size_t FirstItem = 0;
  size_t ItemCount = 0;
  bool Shown = true;          // false once removed from the list for measuring 0 bytes
  bool Ticked = true;         // first the rule's Defaylt == 1; the window copies its
                              // tick boxes here before it starts a clean
  bool RecycleBin = false;    // the row lists a recycle-bin folder
};

struct AppState {
  std::string RulesKey;  // 2048-byte key block of the rules decoder
  qm::SystemInfo SystemInfo;
  qm::RulesDocument RulesDocument;
  std::array<int32_t, 4> CategoryFlags{};  // 1 where a category's box was ticked
  std::thread WorkerThread;                // the worker started last
  std::vector<std::string> FoundItems;     // paths registered for cleaning
  std::vector<ResultRow> ResultRows;       // the scan's rows, shown and removed, in order
  int64_t ScanTotalBytes = 0;              // bytes found by the scan, never reset
  std::string DriveCFolder;                // host folder of drive C:, named before a clean
  std::string PlaceText;                   // the place cleaned, as the main window names it
};

}  // namespace qm
