// A Windows profile as the shipped rules meet it: junk in every folder a rule
// names and, right beside it, what the user keeps there (a browser's
// bookmarks, cookies and passwords next to its caches, chat history next to a
// chat program's cache, game saves next to shader caches, documents, system
// files). The whole-rule-set tests scan and clean it with every box ticked.
#pragma once

#include <string>
#include <vector>

#include "support/temp_prefix.h"

namespace qm::testing {

struct SampleProfile {
  std::string userName;               // the profile is C:\Users\<userName>
  std::vector<std::string> junk;      // files the rules must find, each exactly once
  std::vector<std::string> kept;      // files no rule may reach
  std::vector<std::string> junkFolders;  // folders the rules empty; each one stays
};

// The profile of the user alice, with Windows in C:\windows.
const SampleProfile& ShippedRulesProfile();

// Writes the profile into the prefix: each junk file of kJunkFileBytes bytes,
// each kept file holding KeptContent of its path.
void LayOut(const SampleProfile& profile, TempPrefix& prefix);
inline constexpr int64_t kJunkFileBytes = 1000;
std::string KeptContent(const std::string& path);

}  // namespace qm::testing
