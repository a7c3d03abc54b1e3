#include "scan/scan_pass.h"

#include <vector>

#include "platform/text.h"
#include "rules/rules_decoder.h"
#include "scan/junk_scanner.h"
#include "scan/leftover_scan.h"
#include "scan/path_expander.h"
#include "scan/registry_scanner.h"
#include "scan/sizes.h"

namespace qm {

namespace {

// A record of the rules with its category, read once for every place.
struct CategoryRecord {
  bool recycleBin = false;
  JunkRule rule;
};

// Every record of the ticked categories, group by group in document order; a
// category without groups in the rules has nothing to scan.
std::vector<CategoryRecord> TickedRecords(AppState& state) {
  RulesDocument& rules = state.RulesDocument;
  std::vector<CategoryRecord> all;
  std::vector<JunkRule> records;
  for (int category = kSystemJunk; category <= kOtherJunk; ++category) {
    if (state.CategoryFlags[category] != 1) continue;
    const int groups = rules.GroupCount(category);  // 0 or -1 when there are none
    for (int group = 0; group < groups; ++group) {
      rules.ReadGroupRules(category, group, records);
      for (JunkRule& record : records) {
        all.push_back({text::Find(record.Path, "<RECYCLEBIN>") != -1, std::move(record)});
      }
    }
  }
  return all;
}

// Holds the place's listings while it is scanned: rule after rule looks in
// the same folders, which are then read and walked once.
class HeldListings {
 public:
  explicit HeldListings(Platform& platform) : platform_(platform) { platform_.HoldListings(true); }
  ~HeldListings() { platform_.HoldListings(false); }
  HeldListings(const HeldListings&) = delete;
  HeldListings& operator=(const HeldListings&) = delete;

 private:
  Platform& platform_;
};

// Every record at one place, path by path. False when the scan was asked to stop.
bool ScanOnePlace(ScanContext& scan, const std::vector<CategoryRecord>& records) {
  for (const CategoryRecord& record : records) {
    if (IsRegistryPath(record.rule.Path)) {
      JunkRule evaluated = record.rule;
      for (const std::string& key : ExpandRegistryPath(record.rule.Path)) {
        evaluated.Path = key;
        EvaluateRegistryRule(scan, evaluated);
        if (scan.Stopped()) return false;
      }
      continue;
    }
    scan.recycleBinRule = record.recycleBin;
    const std::string expanded = ExpandPath(scan.state.SystemInfo, scan.platform, record.rule.Path,
                                            scan.StopCheckForWalks());
    JunkRule evaluated = record.rule;
    // Inner empty pieces stay: each is evaluated as an empty path.
    for (const std::string& path : text::Split(expanded, "|")) {
      if (scan.Stopped()) return false;
      evaluated.Path = path;
      EvaluateRule(scan, evaluated);
    }
    if (scan.Stopped()) return false;
  }
  return true;
}

}  // namespace

void ScanPass(AppState& state, Platform& platform, ResultsView& view, const std::string& rulesBlob) {
  ScanPlaces(state, {{.Platform = &platform, .SystemInfo = state.SystemInfo}}, view, rulesBlob);
}

void ScanPlaces(AppState& state, const std::vector<ScanPlace>& places, ResultsView& view,
                const std::string& rulesBlob) {
  // Loading replaces the document's engine with one made on this thread.
  if (!state.RulesDocument.LoadBytes(RulesDecoder(rulesBlob, state.RulesKey))) {
    view.ShowError("载入配置失败！", "错误");
    return;
  }
  view.SetProgress(0, 0);  // busy until the total is known
  const std::vector<CategoryRecord> records = TickedRecords(state);
  for (size_t index = 0; index < places.size(); ++index) {
    const ScanPlace& place = places[index];
    state.SystemInfo = place.SystemInfo;
    ScanContext scan(state, *place.Platform, view);
    scan.place = index;
    scan.placeName = place.Name;
    const HeldListings held(*place.Platform);
    if (LeftoverHost* host = place.Platform->Leftovers()) {
      // Its rows are other junk found by looking, not by rules: the category
      // boxes, which choose rules, do not bear on it.
      if (!ScanLeftovers(scan, *host)) return;
    } else if (!ScanOnePlace(scan, records)) {
      return;
    }
  }
  view.SetProgress(0, -1);
  view.SetStatus(ScanDoneText(state.ScanTotalBytes));
  view.EnableCleanButton(true);
}

std::string ScanDoneText(int64_t totalBytes) {
  return "扫描完成！  共发现 " + MegabytesText(totalBytes) + " MB垃圾";
}

}  // namespace qm
