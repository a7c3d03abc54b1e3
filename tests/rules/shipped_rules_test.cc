// The rules the program carries: the embedded blob is data/rules.json, loads,
// reads back rule for rule, and its rules clean junk and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "clean/clean_pass.h"
#include "rules/rules_decoder.h"
#include "rules/rules_document.h"
#include "scan/scan_pass.h"
#include "support/recording_view.h"
#include "support/sample_profile.h"
#include "support/temp_prefix.h"

namespace qm {
namespace {

std::string RulesJson() {
  std::ifstream in(QM_RULES_JSON, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Unescape(const std::string& json) {
  return std::regex_replace(json, std::regex(R"(\\(.))"), "$1");
}

// Every Info record of the file in text order, read without the script engine.
std::vector<JunkRule> RulesInFileOrder(const std::string& json) {
  const std::regex info(
      R"re("Name"\s*:\s*"((?:[^"\\]|\\.)*)"\s*,\s*"Path"\s*:\s*"((?:[^"\\]|\\.)*)"\s*,\s*)re"
      R"re("Rule"\s*:\s*"((?:[^"\\]|\\.)*)"\s*,\s*"Defaylt"\s*:\s*"?(-?\d+)"?)re");
  std::vector<JunkRule> rules;
  for (auto m = std::sregex_iterator(json.begin(), json.end(), info); m != std::sregex_iterator();
       ++m) {
    rules.push_back({Unescape((*m)[1]), Unescape((*m)[2]), Unescape((*m)[3]),
                     std::stoi((*m)[4])});
  }
  return rules;
}

TEST(ShippedRules, TheEmbeddedBlobIsTheRulesFile) {
  EXPECT_EQ(EmbeddedRulesKey().size(), 2048u);
  EXPECT_EQ(EmbeddedRulesSalt().size(), 512u);
  const std::string json = RulesJson();
  ASSERT_FALSE(json.empty()) << QM_RULES_JSON;
  EXPECT_EQ(RulesDecoder(EmbeddedRulesBlob(), EmbeddedRulesKey()), json);
}

TEST(ShippedRules, LoadAndReadBackRuleForRule) {
  RulesDocument document;
  ASSERT_TRUE(document.LoadBytes(RulesDecoder(EmbeddedRulesBlob(), EmbeddedRulesKey())));
  ASSERT_EQ(document.CategoryCount(), 4);
  const char* keys[] = {"系统垃圾", "注册表垃圾", "浏览器垃圾", "其他垃圾"};
  for (int category = 0; category < 4; ++category) {
    EXPECT_EQ(document.CategoryKey(category), keys[category]);
  }
  std::vector<JunkRule> read;
  for (int category : {kSystemJunk, kRegistryJunk, kBrowserJunk, kOtherJunk}) {
    ASSERT_GT(document.GroupCount(category), 0) << category;
    for (int group = 0; group < document.GroupCount(category); ++group) {
      std::vector<JunkRule> rules;
      ASSERT_TRUE(document.ReadGroupRules(category, group, rules)) << category << " " << group;
      read.insert(read.end(), rules.begin(), rules.end());
    }
  }
  const std::vector<JunkRule> expected = RulesInFileOrder(RulesJson());
  ASSERT_EQ(read.size(), expected.size());
  ASSERT_GE(expected.size(), 40u);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(read[i].Name, expected[i].Name) << i;
    EXPECT_EQ(read[i].Path, expected[i].Path) << i;
    EXPECT_EQ(read[i].Rule, expected[i].Rule) << i;
    // Routine junk is ticked at first; the recycle bin, which holds what the
    // user deleted, and web apps' offline data wait for the user's own tick.
    const bool userData = read[i].Path == "<RECYCLEBIN>" ||
                          read[i].Path.ends_with("\\Service Worker\\CacheStorage\\");
    // The registry's two tiers are checked in tests/scan/registry_scan_test.cc.
    if (!read[i].Path.starts_with("HK")) {
      EXPECT_EQ(read[i].Defaylt, userData ? 0 : 1) << read[i].Name;
    }
    // Firefox keeps history, cookies and passwords on the Roaming side of a
    // profile; its caches are all on the Local side.
    EXPECT_EQ(read[i].Path.find("Roaming\\Mozilla"), std::string::npos) << read[i].Name;
    EXPECT_EQ(read[i].Defaylt, expected[i].Defaylt) << i;
  }
  EXPECT_EQ(expected[0].Path, "<WIN>\\Temp\\");
}

// The sample profile: junk where every rule looks and keepsakes right next to
// it. A scan and a clean with every category ticked remove the junk, keep
// every keepsake byte for byte, and leave the junk folders themselves in place.
TEST(ShippedRules, CleanJunkAndNothingElse) {
  const testing::SampleProfile& profile = testing::ShippedRulesProfile();
  testing::TempPrefix prefix;
  testing::LayOut(profile, prefix);

  AppState state;
  state.RulesKey = EmbeddedRulesKey();
  state.SystemInfo = {profile.userName, "C:\\windows", "C:\\windows\\system32"};
  state.CategoryFlags = {1, 1, 1, 1};
  std::unique_ptr<Platform> platform = prefix.MakePlatform();
  testing::RecordingView view;
  ScanPass(state, *platform, view, EmbeddedRulesBlob());
  EXPECT_EQ(state.ScanTotalBytes, testing::kJunkFileBytes * static_cast<int64_t>(profile.junk.size()));
  // Every row ticked, the recycle bin's too, which starts unticked.
  for (ResultRow& row : state.ResultRows) row.Ticked = true;
  CleanPass(state, *platform, view);

  for (const std::string& path : profile.junk) EXPECT_FALSE(platform->Exists(path)) << path;
  // The folders the rules empty stay.
  for (const std::string& folder : profile.junkFolders) {
    EXPECT_EQ(platform->Attributes(folder) & kAttrDirectory, kAttrDirectory) << folder;
  }
  for (const std::string& path : profile.kept) {
    std::string content;
    EXPECT_TRUE(platform->ReadFile(path, &content)) << path;
    EXPECT_EQ(content, testing::KeptContent(path));
  }
}

}  // namespace
}  // namespace qm
