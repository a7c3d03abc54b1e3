// The scan pass: the body of the scan thread. Loads the rules afresh on the
// calling thread, walks the rule records of the ticked categories in category
// order (a category scans when the rules give it groups), expands each
// record's path and evaluates the record once per path, then shows the grand
// total and enables the clean button. The progress bar is busy while it scans
// and idle after.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scan/app_state.h"
#include "scan/results_view.h"

namespace qm {

// `rulesBlob` is the enciphered rules document, normally EmbeddedRulesBlob().
// A blob that does not decode and load shows "载入配置失败！" and changes
// nothing else. A stop request ends the pass at once, with no final texts.
void ScanPass(AppState& state, Platform& platform, ResultsView& view, const std::string& rulesBlob);

// The same over every place in turn, in their order, with the rules loaded
// and read once: each row records its place (an index into `places`) and, in
// the view, the place's name when it has one. One total and one final label
// for them all.
void ScanPlaces(AppState& state, const std::vector<ScanPlace>& places, ResultsView& view,
                const std::string& rulesBlob);

// The label at the end of a scan that found `totalBytes`:
// "扫描完成！  共发现 X MB垃圾".
std::string ScanDoneText(int64_t totalBytes);

}  // namespace qm
