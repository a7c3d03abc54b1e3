#include "app/search_start.h"

#include "rules/rules_decoder.h"
#include "rules/rules_document.h"

namespace qm {

SystemInfo ReadSystemInfo(Platform& platform) {
  return {.UserName = platform.UserName(),
          .WindowsDirectory = platform.WindowsDirectory(),
          .SystemDirectory = platform.SystemDirectory(),
          .ProfileFolder = platform.ProfileFolder()};
}

std::array<bool, 4> CategoriesWithRules(const std::string& rulesBlob, const std::string& key) {
  std::array<bool, 4> withRules{true, true, true, true};
  RulesDocument rules;
  if (!rules.LoadBytes(RulesDecoder(rulesBlob, key))) return withRules;
  for (int k = 0; k < 4; ++k) withRules[k] = rules.GroupCount(k) > 0;
  return withRules;
}

bool PrepareSearch(AppState& state, const std::string& rulesBlob, const std::array<bool, 4>& ticked) {
  if (!state.RulesDocument.LoadBytes(RulesDecoder(rulesBlob, state.RulesKey))) return false;
  for (int k = 0; k < 4; ++k) {
    if (ticked[k]) state.CategoryFlags[k] = 1;
  }
  return true;
}

}  // namespace qm
