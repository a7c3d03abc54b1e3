/*
 * Runs whole scan passes over a temporary prefix, using a small rules document encoded by the test
 * encoder. ScanPass decodes the blob with state.RulesKey and walks, in document order, each of the
 * four categories whose CategoryFlags entry is set. It records results in state.FoundItems and
 * state.ScanTotalBytes and reports rows, statuses and calls to the view. A finished pass ends with
 * the "button 1" call; a stopped pass or a blob that fails to load does not.
 */
#include "scan/scan_pass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rules/rules_decoder.h"
#include "rules_encoder.h"
#include "scan_fixture.h"
#include "support/found_items.h"

namespace qm {
namespace {

using testing::Paths;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Texts = std::vector<std::string>;

// One record per interesting path shape in each category; registry junk has
// no groups, as in the shipped rules, so ticking it scans nothing.
const char kDocument[] = R"({"Type": [
  {"系统垃圾": [{
    "说明": "系统产生的临时文件",
    "临时文件": [
      {"Info": {"Name": "用户临时文件", "Path": "<USER>\\AppData\\Local\\Temp\\", "Rule": "*<SDIR>|*<SFIL>", "Defaylt": "1"}},
      {"Info": {"Name": "空路径", "Path": "", "Rule": "*<SFIL>", "Defaylt": "1"}},
      {"Info": {"Name": "三段路径", "Path": "C:\\P1\\||C:\\P2\\", "Rule": "*.log<SFIL>", "Defaylt": "1"}}
    ],
    "回收站": [
      {"Info": {"Name": "回收站", "Path": "<RECYCLEBIN>", "Rule": "*<SDIR>|*<SFIL>", "Defaylt": "1"}}
    ]
  }]},
  {"注册表垃圾": [{"说明": "暂无规则"}]},
  {"浏览器垃圾": [{"说明": "浏览器缓存", "火狐": [
      {"Info": {"Name": "火狐缓存", "Path": "<FIREFOX^1>", "Rule": "*<SFILS>", "Defaylt": "1"}}
  ]}]},
  {"其他垃圾": [{"说明": "转储", "转储": [
      {"Info": {"Name": "转储", "Path": "C:\\Dumps\\", "Rule": "*.dmp<SFIL>", "Defaylt": "1"}}
  ]}]}
]})";

// Where "<USER>\AppData\Local\Temp\" lands for the user alice.
const std::string kTemp = "C:\\Users\\alice\\AppData\\Local\\Temp\\";
// The cache folder that "<FIREFOX^1>" gives for the single profile p.default made by MakeJunk.
const std::string kCache =
    "C:\\Users\\alice\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\p.default\\cache2\\entries\\";

// Encodes with the same embedded key the fixture puts in state.RulesKey, so ScanPass can decode
// what is built here.
std::string Blob(const std::string& document) {
  return EncodeRules(document, EmbeddedRulesKey(), EmbeddedRulesSalt(), EmbeddedRulesMask());
}

class ScanPassTest : public testing::ScanTest {
 protected:
  ScanPassTest() {
    state.RulesKey = EmbeddedRulesKey();
    state.SystemInfo = {"alice", "C:\\windows", "C:\\windows\\system32"};
  }

  // Sizes are chosen for the KB column and the totals: 1024 + 2048 gives the 3 KB temp row, and
  // all junk sums to 16640 bytes. notes.txt does not match *.dmp, old.reg is found only by a rule
  // of its own, and the empty bin folder S-2 yields a row that is then dropped.
  void MakeJunk() {
    prefix.FileOfSize(kTemp + "old.tmp", 1024);
    prefix.FileOfSize(kTemp + "setup\\part.bin", 2048);
    prefix.FileOfSize("C:\\P1\\a.log", 512);
    prefix.FileOfSize("C:\\P2\\b.log", 512);
    prefix.FileOfSize("C:\\$RECYCLE.BIN\\S-1\\$RABC.txt", 4096);
    prefix.Folder("C:\\$RECYCLE.BIN\\S-2");
    prefix.FileOfSize(kCache + "ABCDEF", 8192);
    prefix.FileOfSize("C:\\Dumps\\app.dmp", 256);
    prefix.FileOfSize("C:\\Dumps\\notes.txt", 100);
    prefix.FileOfSize("C:\\Reg\\old.reg", 100);
  }

  // CategoryFlags index the document's four Type entries in order.
  void Scan(std::array<int32_t, 4> flags, const std::string& document = kDocument) {
    state.CategoryFlags = flags;
    ScanPass(state, *platform, view, Blob(document));
  }

  // The columns are name, size in KB and path.
  Texts RowsAsText() const {
    Texts rows;
    for (const auto& row : view.Rows()) rows.push_back(row[0] + " | " + row[1] + " | " + row[2]);
    return rows;
  }
};

TEST_F(ScanPassTest, ScansTheCategoriesInOrderAndEachInDocumentOrder) {
  MakeJunk();
  Scan({1, 1, 1, 1});
  EXPECT_THAT(RowsAsText(), ElementsAre("用户临时文件 | 3 KB | " + kTemp,
                                        "三段路径 | 0.5 KB | C:\\P1\\",
                                        "三段路径 | 0.5 KB | C:\\P2\\",
                                        "回收站 | 4 KB | C:\\$RECYCLE.BIN\\S-1",
                                        "火狐缓存 | 8 KB | " + kCache,
                                        "转储 | 0.25 KB | C:\\Dumps\\"));
  // A rule's tokens keep their order, so "*<SDIR>|*<SFIL>" puts the setup folder, as a single
  // item, before old.tmp.
  EXPECT_THAT(Paths(state.FoundItems),
              ElementsAre(kTemp + "setup", kTemp + "old.tmp", "C:\\P1\\a.log", "C:\\P2\\b.log",
                          "C:\\$RECYCLE.BIN\\S-1\\$RABC.txt", kCache + "ABCDEF",
                          "C:\\Dumps\\app.dmp"));
  // 3072 + 1024 + 4096 + 8192 + 256.
  EXPECT_EQ(state.ScanTotalBytes, 16640);

  // An empty expanded path gives no row at all; the empty piece between two
  // separators is evaluated once, as an empty path, and its row removed.
  Texts appended;
  for (const std::string& call : view.Calls()) {
    if (call.starts_with("append ")) appended.push_back(call.substr(7));
  }
  // The three-piece path is appended three times but leaves two rows, and the bin is appended
  // twice, for S-1 and the empty S-2.
  EXPECT_THAT(appended, ElementsAre("用户临时文件", "三段路径", "三段路径", "三段路径",
                                    "回收站", "回收站", "火狐缓存", "转储"));

  const Texts statuses = view.Statuses();
  // The eight evaluated paths are temp, P1, the empty piece, P2, S-1, S-2, the cache and the
  // dumps.
  ASSERT_EQ(statuses.size(), 9u);  // one per evaluated path, then the final text
  // 3072 bytes over 1048576 is 0.00292969 MB, the total after the first path.
  EXPECT_EQ(statuses[0], "正在扫描垃圾中...  目前发现 0.00292969 MB垃圾");
  // 16640 over 1048576 gives the final 0.0158691 MB.
  EXPECT_EQ(statuses[8], "扫描完成！  共发现 0.0158691 MB垃圾");
  EXPECT_EQ(view.Calls().back(), "button 1");
}

// A ticked category scans exactly when the rules give it groups, whichever
// category it is.
TEST_F(ScanPassTest, ACategoryScansWhenTheRulesGiveItGroups) {
  MakeJunk();
  const std::string registryWithGroups = R"({"Type": [{"系统垃圾": [{"说明": ""}]},
    {"注册表垃圾": [{"说明": "", "注册表": [
      {"Info": {"Name": "注册表", "Path": "C:\\Reg\\", "Rule": "*.reg<SFIL>", "Defaylt": "1"}}]}]}]})";
  const std::string noGroupObjects = R"({"Type": [{"a": []}, {"b": []}, {"c": []}, {"d": []}]})";
  using Flags = std::array<int32_t, 4>;
  const struct {
    Flags flags;
    std::string document;
    Texts items;
  } cases[] = {
      {{0, 0, 0, 0}, kDocument, {}},
      {{0, 1, 0, 0}, kDocument, {}},
      {{0, 0, 0, 1}, kDocument, {"C:\\Dumps\\app.dmp"}},
      {{0, 1, 0, 0}, registryWithGroups, {"C:\\Reg\\old.reg"}},
      {{1, 1, 1, 1}, noGroupObjects, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    testing::RecordingView fresh;
    // State accumulates across passes, so items and bytes are reset for each case, and a fresh
    // view keeps each case's calls apart.
    state.FoundItems.clear();
    state.ScanTotalBytes = 0;
    state.CategoryFlags = c.flags;
    ScanPass(state, *platform, fresh, Blob(c.document));
    EXPECT_EQ(Paths(state.FoundItems), c.items);
    EXPECT_EQ(fresh.Calls().back(), "button 1");
  }
}

TEST_F(ScanPassTest, BrowserJunkAlone) {
  MakeJunk();
  Scan({0, 0, 1, 0});
  EXPECT_THAT(Paths(state.FoundItems), ElementsAre(kCache + "ABCDEF"));
  // 8192 bytes over 1048576 is 0.0078125 MB.
  EXPECT_EQ(view.Statuses().back(), "扫描完成！  共发现 0.0078125 MB垃圾");
}

TEST_F(ScanPassTest, RulesThatDoNotLoadShowTheErrorAndChangeNothing) {
  MakeJunk();
  // Empty text, text that is no blob, an encoded truncated document and an encoded null all fail
  // to load.
  const std::string blobs[] = {"", "not a rules blob at all", Blob("{\"Type\": [ broken"),
                               Blob("null")};
  for (const std::string& blob : blobs) {
    testing::RecordingView fresh;
    state.CategoryFlags = {1, 1, 1, 1};
    ScanPass(state, *platform, fresh, blob);
    // The single error call is the only view output: no rows, no statuses and no button.
    EXPECT_THAT(fresh.Calls(), ElementsAre("error 错误: 载入配置失败！"));
    EXPECT_THAT(state.FoundItems, IsEmpty());
    EXPECT_EQ(state.ScanTotalBytes, 0);
  }
}

TEST_F(ScanPassTest, StopRequestEndsThePassWithinOneEntry) {
  // 900 small files give the pass far more stop checks than the 20 used here.
  for (int d = 0; d < 30; ++d) {
    for (int f = 0; f < 30; ++f) {
      prefix.File(kTemp + "d" + std::to_string(100 + d) + "\\f" + std::to_string(f), "x");
    }
  }
  MakeJunk();
  size_t itemsAtStop = 0;
  size_t callsAtStop = 0;
  // The hook runs at each stop check. On the 20th it requests the stop and records the item and
  // call counts, so anything added afterwards would show as a difference.
  view.OnStopCheck([&] {
    if (view.StopChecks() != 20) return;
    view.RequestStop();
    itemsAtStop = state.FoundItems.size();
    callsAtStop = view.Calls().size();
  });
  Scan({1, 0, 1, 0});
  // No further check follows the one that saw the request.
  EXPECT_EQ(view.StopChecks(), 20);
  EXPECT_EQ(state.FoundItems.size(), itemsAtStop);
  EXPECT_EQ(view.Calls().size(), callsAtStop);  // no final text, no button
}

}  // namespace
}  // namespace qm
