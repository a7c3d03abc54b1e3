// One scan over several places: every row knows its place and its host path,
// and the keep list holds back what it names in each place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "rules/rules_decoder.h"
#include "rules_encoder.h"
#include "scan/junk_scanner.h"
#include "scan/scan_pass.h"
#include "support/recording_view.h"
#include "support/temp_prefix.h"
#include "support/found_items.h"

namespace qm::testing {
namespace {

using ::testing::ElementsAre;

const char kDocument[] = R"({"Type": [
  {"系统垃圾": [{"说明": "临时文件", "临时文件": [
      {"Info": {"Name": "用户临时文件", "Path": "<USER>\\AppData\\Local\\Temp\\", "Rule": "*<SDIR>|*<SFIL>", "Defaylt": "1"}},
      {"Info": {"Name": "转储", "Path": "C:\\Dumps\\", "Rule": "*.dmp<SFIL>", "Defaylt": "1"}}
  ]}]},
  {"注册表垃圾": [{"说明": "暂无规则"}]},
  {"浏览器垃圾": [{"说明": "暂无规则"}]},
  {"其他垃圾": [{"说明": "暂无规则"}]}
]})";

const std::string kTemp = "C:\\Users\\alice\\AppData\\Local\\Temp\\";

class AllPlacesTest : public ::testing::Test {
 protected:
  AllPlacesTest() {
    state.RulesKey = EmbeddedRulesKey();
    state.CategoryFlags = {1, 0, 0, 0};
    for (size_t i = 0; i < prefixes.size(); ++i) {
      platforms.push_back(prefixes[i].MakePlatform());
      places.push_back({.Name = std::string(1, static_cast<char>('A' + i)),
                        .HostPath = prefixes[i].Root(),
                        .Platform = platforms.back().get(),
                        .SystemInfo = {"alice", "C:\\windows", "C:\\windows\\system32"}});
    }
  }

  void Scan() {
    ScanPlaces(state, places,  view,
               EncodeRules(kDocument, EmbeddedRulesKey(), EmbeddedRulesSalt(), EmbeddedRulesMask()));
  }

  std::array<TempPrefix, 3> prefixes;
  std::vector<std::unique_ptr<Platform>> platforms;
  std::vector<ScanPlace> places;
  AppState state;
  RecordingView view;
};

TEST_F(AllPlacesTest, EveryPlaceIsScannedInTurnAndEachRowNamesItsPlace) {
  prefixes[0].FileOfSize(kTemp + "a.tmp", 1000);
  prefixes[1].FileOfSize("C:\\Dumps\\b.dmp", 2000);
  prefixes[2].FileOfSize(kTemp + "c.tmp", 3000);
  prefixes[2].FileOfSize("C:\\Dumps\\c.dmp", 4000);

  Scan();

  std::vector<std::array<std::string, 3>> shown;
  for (const auto& row : view.FullRows()) shown.push_back({row[kColumnType], row[kColumnPlace], row[kColumnHostPath]});
  EXPECT_THAT(shown, ElementsAre(
      std::array<std::string, 3>{"用户临时文件", "A", prefixes[0].Host(kTemp) + "/"},
      std::array<std::string, 3>{"转储", "B", prefixes[1].Host("C:\\Dumps") + "/"},
      std::array<std::string, 3>{"用户临时文件", "C", prefixes[2].Host(kTemp) + "/"},
      std::array<std::string, 3>{"转储", "C", prefixes[2].Host("C:\\Dumps") + "/"}));
  std::vector<std::pair<size_t, int64_t>> rows;
  for (const ResultRow& row : state.ResultRows) {
    if (row.Shown) rows.emplace_back(row.Place, row.Bytes);
  }
  EXPECT_THAT(rows, ElementsAre(std::pair<size_t, int64_t>{0, 1000}, std::pair<size_t, int64_t>{1, 2000},
                                std::pair<size_t, int64_t>{2, 3000}, std::pair<size_t, int64_t>{2, 4000}));
  EXPECT_EQ(state.ScanTotalBytes, 10000);
  EXPECT_EQ(view.Statuses().back(), ScanDoneText(10000));
}

TEST_F(AllPlacesTest, HostPathsKeepTheLetterCaseFoundOnDisk) {
  prefixes[0].FileOfSize("C:\\users\\Alice\\AppData\\Local\\Temp\\a.tmp", 10);
  for (const auto& [path, host] : std::vector<std::pair<std::string, std::string>>{
           {kTemp, prefixes[0].Host("C:\\users\\Alice\\AppData\\Local\\Temp") + "/"},
           {"C:\\USERS\\alice\\gone\\Deeper", prefixes[0].Host("C:\\users\\Alice") + "/gone/Deeper"},
           {"C:\\users\\Alice\\AppData\\Local\\Temp\\a.tmp\\x",
            prefixes[0].Host("C:\\users\\Alice\\AppData\\Local\\Temp\\a.tmp") + "/x"},
           {"D:\\anything", ""},
       }) {
    EXPECT_EQ(platforms[0]->HostPath(path), host) << path;
  }
}

TEST_F(AllPlacesTest, AKeptRowRegistersNothingAndSaysSo) {
  prefixes[0].FileOfSize(kTemp + "a.tmp", 1000);
  prefixes[1].FileOfSize(kTemp + "b.tmp", 2000);
  state.KeepList = {prefixes[0].Host(kTemp)};

  Scan();

  ASSERT_EQ(state.ResultRows.size(), 6u);
  const ResultRow& kept = state.ResultRows[0];
  EXPECT_TRUE(kept.Kept && kept.Shown);
  EXPECT_FALSE(kept.Ticked);
  EXPECT_EQ(kept.ItemCount, 0u);
  EXPECT_THAT(Paths(state.FoundItems), ElementsAre(kTemp + "b.tmp"));
  EXPECT_EQ(state.ScanTotalBytes, 2000);
  EXPECT_THAT(view.Calls(), ::testing::Contains("reason 0 【已保留】"));
}

// A kept file holds back the folder it lies in, not its neighbours.
TEST_F(AllPlacesTest, AKeptItemHoldsBackItselfAndTheFoldersAroundIt) {
  prefixes[0].FileOfSize(kTemp + "a.tmp", 1000);
  prefixes[0].FileOfSize(kTemp + "setup\\keep.bin", 500);
  prefixes[0].FileOfSize(kTemp + "setup\\other.bin", 700);
  prefixes[0].FileOfSize(kTemp + "old\\x.bin", 300);
  state.KeepList = {prefixes[0].Host(kTemp + "setup\\keep.bin")};

  Scan();

  EXPECT_THAT(Paths(state.FoundItems), ElementsAre(kTemp + "old", kTemp + "a.tmp"));
  const ResultRow& row = state.ResultRows[0];
  EXPECT_TRUE(row.Kept && row.Shown);
  EXPECT_EQ(row.Bytes, 1300);
  EXPECT_EQ(prefixes[0].Exists(kTemp + "setup\\keep.bin"), true);
}

TEST_F(AllPlacesTest, RulesTheUserUntickedStartUntickedInEveryPlace) {
  prefixes[0].FileOfSize(kTemp + "a.tmp", 1000);
  prefixes[1].FileOfSize(kTemp + "b.tmp", 2000);
  prefixes[1].FileOfSize("C:\\Dumps\\b.dmp", 2000);
  state.UntickedRules = {"用户临时文件"};

  Scan();

  std::vector<std::pair<std::string, bool>> ticks;
  for (const ResultRow& row : state.ResultRows) {
    if (row.Shown) ticks.emplace_back(row.Type, row.Ticked);
  }
  EXPECT_THAT(ticks, ElementsAre(std::pair<std::string, bool>{"用户临时文件", false},
                                 std::pair<std::string, bool>{"用户临时文件", false},
                                 std::pair<std::string, bool>{"转储", true}));
}

TEST(KeepListTest, SameOrInsideGoesByWholeNames) {
  const struct {
    const char* path;
    const char* folder;
    bool inside;
  } kCases[] = {
      {"/h/a/b", "/h/a", true},   {"/h/a/", "/h/a", true},  {"/h/a", "/h/a/", true},
      {"/h/ab", "/h/a", false},   {"/h", "/h/a", false},    {"/h/a", "/", true},
      {"/h/a", "", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsSameOrInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

}  // namespace
}  // namespace qm::testing
