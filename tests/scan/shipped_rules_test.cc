// The whole shipped rule set scanned over the sample profile, which holds,
// besides junk in every folder the rules name, what a user keeps: documents,
// a desktop, downloads, browser and chat data, game saves and system files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/text.h"
#include "rules/rules_decoder.h"
#include "scan/scan_pass.h"
#include "scan/sizes.h"
#include "scan_fixture.h"
#include "support/sample_profile.h"
#include "support/found_items.h"

namespace qm {
namespace {

using testing::Paths;
const testing::SampleProfile& kProfile = testing::ShippedRulesProfile();
const std::string kTemp = "C:\\Users\\alice\\AppData\\Local\\Temp\\";

// Upper case without a trailing backslash, for comparing paths.
std::string Key(const std::string& path) {
  std::string key = text::UpperAscii(path);
  while (text::Right(key, 1) == "\\") key = text::Left(key, text::Length(key) - 1);
  return key;
}

// True when removing `item` would reach `path`: the same entry or a folder above it.
bool Reaches(const std::string& item, const std::string& path) {
  return Key(path) == Key(item) || Key(path).starts_with(Key(item) + "\\");
}

class ShippedRulesTest : public testing::ScanTest {
 protected:
  ShippedRulesTest() {
    state.RulesKey = EmbeddedRulesKey();
    state.SystemInfo = {kProfile.userName, "C:\\windows", "C:\\windows\\system32"};
    testing::LayOut(kProfile, prefix);
    state.CategoryFlags = {1, 1, 1, 1};
  }
  void SetUp() override {
    QM_SKIP_WITHOUT_LINKS();
    // A link inside a temp folder is an entry there, never a way out of it.
    prefix.Link(kTemp + "docs", prefix.Host("C:\\Users\\alice\\Documents"));
  }
};

TEST_F(ShippedRulesTest, EveryRuleFindsItsJunkAndNothingElse) {
  ScanPass(state, *platform, view, EmbeddedRulesBlob());
  ASSERT_EQ(view.Calls().back(), "button 1");
  EXPECT_EQ(view.Statuses().back(), "扫描完成！  共发现 " + MegabytesText(state.ScanTotalBytes) +
                                        " MB垃圾");

  for (const std::string& item : Paths(state.FoundItems)) {
    SCOPED_TRACE(item);
    EXPECT_TRUE(platform->Exists(item));
    for (const std::string& kept : kProfile.kept) EXPECT_FALSE(Reaches(item, kept)) << kept;
    for (const std::string& folder : kProfile.junkFolders) {
      EXPECT_FALSE(Reaches(item, folder)) << folder;
    }
    EXPECT_FALSE(Key(item).starts_with(Key(kTemp + "docs") + "\\"));
  }
  for (const std::string& junk : kProfile.junk) {
    EXPECT_EQ(std::count_if(state.FoundItems.begin(), state.FoundItems.end(),
                            [&](const FoundItem& item) { return Reaches(item.path, junk); }),
              1)
        << junk;
  }
  // Each row's path leads to its items, so a row tells which profile it cleans.
  for (const ResultRow& row : state.ResultRows) {
    for (size_t i = row.FirstItem; i < row.FirstItem + row.ItemCount; ++i) {
      EXPECT_TRUE(Reaches(row.Path, state.FoundItems[i].path))
          << row.Path << " " << state.FoundItems[i].path;
    }
  }
  // Each junk file counted once: no two rules take the same junk.
  EXPECT_EQ(state.ScanTotalBytes,
            testing::kJunkFileBytes * static_cast<int64_t>(kProfile.junk.size()));

  // Every record of every file category found something and kept its row;
  // the registry rules are checked on hives in registry_scan_test.cc.
  std::set<std::string> names;
  for (int category = kSystemJunk; category <= kOtherJunk; ++category) {
    if (category == kRegistryJunk) continue;
    for (int group = 0; group < state.RulesDocument.GroupCount(category); ++group) {
      std::vector<JunkRule> records;
      state.RulesDocument.ReadGroupRules(category, group, records);
      for (const JunkRule& record : records) names.insert(record.Name);
    }
  }
  std::set<std::string> shown;
  for (const auto& row : view.Rows()) shown.insert(row[kColumnType]);
  EXPECT_EQ(shown, names);
}

// Registry rules never take a file, and a place without a registry lists
// no registry row.
TEST_F(ShippedRulesTest, RegistryRulesTakeNoFiles) {
  state.CategoryFlags = {0, 1, 0, 0};
  ScanPass(state, *platform, view, EmbeddedRulesBlob());
  EXPECT_GT(state.RulesDocument.GroupCount(kRegistryJunk), 0);
  EXPECT_THAT(state.FoundItems, ::testing::IsEmpty());
  EXPECT_THAT(view.Calls(), ::testing::ElementsAre("progress 0 0", "progress 0 -1",
                                                     "status 扫描完成！  共发现 0 MB垃圾", "button 1"));
}

}  // namespace
}  // namespace qm
