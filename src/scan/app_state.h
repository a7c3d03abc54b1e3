// The one process-wide state record, built before the first window and
// released by the exit routine. At most one worker thread uses it at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/registry.h"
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

// One place a scan visits and a clean works on: its name, its folder on this
// machine, the platform over its drives (owned by the caller) and the system
// facts the rules' placeholders take there.
struct ScanPlace {
  std::string Name = {};      // short, for the place column; empty when it is the only place
  std::string HostPath = {};  // the prefix folder, or the partition's mount point
  qm::Platform* Platform = nullptr;
  qm::SystemInfo SystemInfo = {};
};

// One row of the results: a rule applied to one expanded path. Its found items
// are FoundItems[FirstItem, FirstItem + ItemCount). The scan appends one per
// evaluated path, shown or not; the clean reads the ticks and rewrites the list.
struct ResultRow {
  std::string Type = {};      // the rule's Name
  std::string Path = {};      // the expanded path
  int64_t Bytes = 0;          // what the scan measured (after a clean: what stayed)
  size_t FirstItem = 0;
  size_t ItemCount = 0;
  // What a clean of the row deletes, as the scan saw it: its files and links
  // (those inside its folders included; not the folders, which are only
  // emptied, nor what the clean keeps, such as read-only files), its
  // registry entries or its leftovers' files.
  size_t Deletes = 0;
  bool Shown = true;          // false once removed from the list for measuring 0 bytes
  bool Ticked = true;         // first the rule's Defaylt == 1; the window copies its
                              // tick boxes here before it starts a clean
  bool RecycleBin = false;    // the row lists a recycle-bin folder
  size_t Place = 0;           // its place, an index into the scan's places
  std::string HostPath = {};  // Path as this machine's file system names it
  bool Kept = false;          // the keep list holds (part of) it: those items are not registered
  bool NeedsAdmin = false;    // the system refused this user the listing of its folder:
                              // nothing registered, never ticked (kNeedsAdminReason)
  bool LeftOut = false;       // its place is left out of the next clean (Wine runs there)
  // Leftovers of uninstalled games: the game, and the user folder moved aside
  // to kept-saves/<SavesLabel> before the row's folder goes (unless a row
  // taking that folder is cleaned too).
  std::string Game = {};
  std::string SavesPath = {};
  std::string SavesLabel = {};
  std::string WinePrefix = {};  // a leftover's Wine prefix: the row stays while Wine runs there
  bool Registry = false;      // the row lists registry entries: its items are
                              // RegistryItems[FirstItem, FirstItem + ItemCount)
  std::string Reason = {};    // why a registry row cannot be cleaned, when known
};

struct AppState {
  std::string RulesKey;  // 2048-byte key block of the rules decoder
  qm::SystemInfo SystemInfo;
  qm::RulesDocument RulesDocument;
  std::array<int32_t, 4> CategoryFlags{};  // 1 where a category's box was ticked
  std::thread WorkerThread;                // the worker started last
  std::vector<FoundItem> FoundItems;       // what the scan registered for cleaning
  std::vector<RegEntry> RegistryItems;     // registry entries registered for cleaning
  std::vector<std::string> WrittenBackups; // registry backups the last clean wrote
  std::vector<ResultRow> ResultRows;       // the scan's rows, shown and removed, in order
  int64_t ScanTotalBytes = 0;              // bytes found by the scan, never reset
  std::string DriveCFolder;                // host folder of drive C:, named before a clean
  std::string PlaceText;                   // the place cleaned, as the main window names it
  // Host paths whose items are never registered: a path kept is passed over
  // with everything below it, and so is a folder holding a kept path.
  // Registry keys ("HKEY_CURRENT_USER\...") are kept the same way.
  std::vector<std::string> KeepList;
  // Rule names whose rows start unticked, whatever the rule's Defaylt says.
  std::vector<std::string> UntickedRules;
};

}  // namespace qm
