// What the main window decides, free of any window toolkit so that every
// window set shares it: which categories have rules, the system facts of the
// chosen platform, and the start of a search.
#pragma once

#include <array>
#include <string>

#include "platform/platform.h"
#include "scan/app_state.h"

namespace qm {

inline constexpr char kRulesFailedText[] = "载入配置信息失败！";
inline constexpr char kRulesFailedTitle[] = "错误";
inline constexpr char kNoRulesTip[] = "暂无规则";

// The system facts the path placeholders use, as the platform reports them.
SystemInfo ReadSystemInfo(Platform& platform);

// True for each JunkCategory that `rulesBlob` holds rules for, whose box can
// be ticked. All true when the rules do not load: the start reports that.
std::array<bool, 4> CategoriesWithRules(const std::string& rulesBlob, const std::string& key);

// Loads the rules into the state and records the ticked categories; false when
// the rules do not load, and the search must not start.
bool PrepareSearch(AppState& state, const std::string& rulesBlob, const std::array<bool, 4>& ticked);

}  // namespace qm
