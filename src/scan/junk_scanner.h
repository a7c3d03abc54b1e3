// Rule evaluation: one rule record applied to one expanded path. Each match
// rule of the record's Rule finds junk items, registers them in FoundItems for
// the clean pass, each with its kind and identity as the scan saw them, and
// adds their bytes to one result row and to the scan total.
//
// Match rules are "|"-separated. A token rule is a wildcard pattern followed by
// a token; text after the token is ignored:
//   "<SDIR>"  folders in the path matching the pattern, measured whole
//   "<SDIRS>" the same, and the same search one level down in each subfolder
//   "<SFIL>"  files in the path matching the pattern
//   "<SFILS>" the same, and the same search one level down in each subfolder
// A rule without a token is plain: on a path ending in "\" it names files in
// the path; on any other path the path itself is the junk item.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "rules/rules_document.h"
#include "scan/app_state.h"
#include "scan/registry_refs.h"
#include "scan/results_view.h"

namespace qm {

// The reason a row shows when the keep list holds its path or some of its items.
inline constexpr char kKeptReason[] = "【已保留】";
// The reason a row shows when the system refused to list its folder: an
// ordinary user may not look into C:\Windows\Temp, Prefetch and the like.
inline constexpr char kNeedsAdminReason[] = "【需要管理员权限】";

// What one scan works on: the state it fills, the platform it searches and the
// window it reports to. Remembers a stop request once the view has made one.
struct ScanContext {
  ScanContext(AppState& state, Platform& platform, ResultsView& view)
      : state(state), platform(platform), view(view) {}

  AppState& state;
  Platform& platform;
  ResultsView& view;

  // True while the record being evaluated names the recycle bin.
  bool recycleBinRule = false;
  // What a clean of the row being evaluated deletes, as found so far (ResultRow::Deletes).
  size_t rowDeletes = 0;
  // True once the system refused to list the folder of the row being evaluated.
  bool listingRefused = false;
  // The place being scanned: its index among the scan's places, and its name
  // for the place column (empty when it is the only place).
  size_t place = 0;
  std::string placeName;
  // The registry's environment variables, read for the first registry rule.
  RegEnvironment registryEnvironment;
  bool registryEnvironmentRead = false;

  // True once the view asked the scan to stop; the scan then returns at once.
  bool Stopped();
  // The same question for the platform's long walks.
  StopCheck StopCheckForWalks();
  // The bytes of a file the scan found: a file with several names counts
  // once in the whole scan, its later names 0.
  int64_t CountOnce(const FindEntry& file);
  // Adds to rowDeletes a file item (`attributes` as found), or what emptying
  // a folder item deletes of `folder`: read-only files and names beginning
  // with "." stay, except in the recycle bin.
  void CountFileItem(int attributes);
  void CountFolderItem(const FolderCount& folder);

 private:
  bool stopped_ = false;
  std::set<std::pair<uint64_t, uint64_t>> countedFiles_;
};

// Applies every match rule of `rule.Rule` to the single path `rule.Path`: adds
// a row (removed again when it found exactly 0 bytes), registers the matches,
// adds the row's bytes to ScanTotalBytes and rewrites the status label. Items
// the keep list holds are not registered (see AppState::KeepList); a row that
// lost items to it stays listed, unticked, saying "【已保留】". A row whose
// folder the system refused to list stays listed with 0 bytes and nothing
// registered, unticked, saying "【需要管理员权限】" (ResultRow::NeedsAdmin).
// A row starts ticked when its rule's Defaylt is 1 and its name is not in
// UntickedRules.
void EvaluateRule(ScanContext& scan, const JunkRule& rule);

// Registers the folders directly in `folder` whose names match `pattern` and
// returns their bytes. With `withSubfolders` the same search runs in every
// immediate subfolder not named with a leading "."; its bytes are added unless
// that subfolder was matched itself (and so is counted already).
int64_t MatchFolders(ScanContext& scan, const std::string& folder, const std::string& pattern,
                     bool withSubfolders);
// The same for files; the bytes of the one-level-down searches are added.
int64_t MatchFiles(ScanContext& scan, const std::string& folder, const std::string& pattern,
                   bool withSubfolders);

// True when `path` is `folder` or lies below it, both host paths; a trailing
// "/" on either makes no difference.
bool IsSameOrInside(const std::string& path, const std::string& folder);

// Appends the item, with what the scan saw there, to FoundItems.
void RegisterFoundItem(AppState& state, FoundItem item);

}  // namespace qm
