// What the results window decides and says around a clean, free of any window
// toolkit so that every window set shares it: whether anything is ticked, the
// question before the clean and the place it names, and the hand-over of the
// list's tick boxes to the rows' records.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "clean/clean_pass.h"
#include "scan/app_state.h"

namespace qm {

inline constexpr char kCleanQuestionTitle[] = "确认清理";
inline constexpr char kConfirmCleanText[] = "清理";
inline constexpr char kCancelCleanText[] = "取消";
inline constexpr char kNothingTickedTitle[] = "提示";
inline constexpr char kNothingTickedText[] = "没有勾选任何项目，请先勾选要清理的垃圾。";

inline constexpr char kLeaveOutText[] = "跳过这些位置";
inline constexpr char kCleanAnywayText[] = "照样清理";

// The warning the question before a clean starts with when Wine runs in some
// of the places it takes, named by `places`.
std::string RunningWineText(const std::vector<std::string>& places);

// The places (indexes into `places`) that hold a ticked row and where
// `running` says Wine runs (asked of each such place's HostPath, never of one
// without).
std::vector<size_t> RunningPlaces(const AppState& state, const std::vector<ScanPlace>& places,
                                  const std::function<bool(const std::string&)>& running);

// The leftovers a clean would take from Wine prefixes where `running` says
// Wine runs now (asked once of each prefix): the game's name, or the row's
// text where it names no game, each once. The clean keeps them whatever the
// answer, so the question says so.
std::vector<std::string> RunningLeftovers(const AppState& state,
                                          const std::function<bool(const std::string&)>& running);
// The line saying so, naming them.
std::string RunningLeftoversText(const std::vector<std::string>& names);

// Where a clean works, as the question names it: the place chosen in the main
// window, else drive C: and the host folder it maps to.
std::string CleanPlaceText(const AppState& state);

// The question before a clean of `selection` in `place`: how many items and
// megabytes go, that the recycle bin's files go too when it is selected, and
// which uninstalled games' leftovers go and whether their saves are kept.
std::string CleanQuestionText(const CleanSelection& selection, const std::string& place);

// The label after a scan: "扫描完成！  共发现 X MB垃圾" for everything found,
// followed by "，已选 Y MB" while some shown row is unticked, Y being the bytes
// a clean of the ticked rows takes (the question names the same figure).
std::string SelectionStatusText(const AppState& state);

// True when no row of the list is ticked: the clean button then says so
// instead of asking.
bool NothingTicked(const AppState& state);

// Copies the list's tick boxes into the records, on the window's thread while
// no worker runs. The list shows the records that are Shown, in order, so
// ticks[i] belongs to the i-th of them; records beyond the ticks keep theirs.
void CopyTicks(const std::vector<bool>& ticks, AppState& state);

}  // namespace qm
