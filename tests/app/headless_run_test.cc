// The runs without a window: the same scan and clean as the results window,
// printed as lines or as one JSON document.
#include "app/headless_run.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <sstream>

#include "app/qt/results_window.h"
#include "app_fixture.h"
#include "support/refused_listing.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

class HeadlessRunTest : public AppTest {
 protected:
  // Runs the options on the fixture prefix; fills `out` and `error`.
  int Run(std::initializer_list<const char*> options, const std::string& blob = TestRulesBlob()) {
    std::vector<std::string> arguments{"quillmoder"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_TRUE(line.Headless()) << line.text;
    std::ostringstream printed, complained;
    const int code = RunHeadless(line, *prefixPlatform, blob, printed, complained);
    out = printed.str();
    error = complained.str();
    return code;
  }

  std::string out;
  std::string error;
};

QJsonObject ParseJson(const std::string& text) {
  QJsonParseError failure;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &failure);
  EXPECT_EQ(failure.error, QJsonParseError::NoError) << text;
  return document.object();
}

TEST_F(HeadlessRunTest, ScanJsonHoldsWhatTheWindowShows) {
  state.CategoryFlags = {1, 0, 1, 0};
  ResultsWindow window(state, platform, TestRulesBlob());
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));
  QJsonArray shown;
  const QTreeWidget& list = *window.ResultList();
  for (int row = 0; row < list.topLevelItemCount(); ++row) {
    const QTreeWidgetItem& item = *list.topLevelItem(row);
    shown.append(QJsonObject{{"type", item.text(kColumnType)},
                             {"size", item.text(kColumnSize)},
                             {"path", item.text(kColumnPath)},
                             {"ticked", item.checkState(kColumnType) == Qt::Checked}});
  }
  ASSERT_EQ(shown.size(), 2);

  ASSERT_EQ(Run({"--scan", "--json"}), kExitDone);
  EXPECT_EQ(error, "");
  const QJsonObject document = ParseJson(out);
  QJsonArray printed;
  for (const QJsonValue& row : document["rows"].toArray()) {
    QJsonObject object = row.toObject();
    EXPECT_EQ(object["linuxPath"].toString().toStdString(),
              prefix.Host(object["path"].toString().toStdString()) + "/");
    EXPECT_FALSE(object.contains("place")) << "one place has no name";
    for (const char* extra : {"bytes", "items", "linuxPath"}) object.remove(extra);
    printed.append(object);
  }
  EXPECT_EQ(printed, shown);
  EXPECT_EQ(document["status"].toString(), window.StatusLabel()->text());

  // The sizes behind the size texts, and the found items: the folder logs and
  // two files in sys, one file in web.
  const QJsonArray rows = document["rows"].toArray();
  EXPECT_EQ(rows[0]["bytes"].toInteger(), 2048);
  EXPECT_EQ(rows[0]["items"].toInteger(), 3);
  EXPECT_EQ(rows[1]["bytes"].toInteger(), 3000);
  EXPECT_EQ(rows[1]["items"].toInteger(), 1);
  EXPECT_EQ(document["total"]["bytes"].toInteger(), 5048);
  EXPECT_EQ(document["total"]["items"].toInteger(), 4);
}

TEST_F(HeadlessRunTest, ScanPrintsOneLinePerRowThenTheTotalAndDeletesNothing) {
  const std::string before = Snapshot(prefix.Root());
  ASSERT_EQ(Run({"--scan"}), kExitDone);
  EXPECT_EQ(out,
            "系统文件\t2048\tC:\\junk\\sys\\\n"
            "网页缓存\t3000\tC:\\junk\\web\\\n"
            "总计\t5048\n");
  EXPECT_EQ(Snapshot(prefix.Root()), before);

  ASSERT_EQ(Run({"--scan", "--category", "browser"}), kExitDone);
  EXPECT_EQ(out, "网页缓存\t3000\tC:\\junk\\web\\\n总计\t3000\n");
}

TEST_F(HeadlessRunTest, CleanTakesTheTickedRowsAndSaysWhatWent) {
  ASSERT_EQ(Run({"--clean", "--yes"}), kExitDone);
  EXPECT_EQ(error, "");
  EXPECT_EQ(out,
            "已清理\t系统文件\t2048\tC:\\junk\\sys\\\n"
            "已清理\t网页缓存\t3000\tC:\\junk\\web\\\n"
            "清理完成！  成功清理 0.00481415 MB垃圾\n");
  for (const char* gone :
       {"C:\\junk\\sys\\a.tmp", "C:\\junk\\sys\\logs\\x.log", "C:\\junk\\web\\cache.bin"}) {
    EXPECT_FALSE(prefix.Exists(gone)) << gone;
  }
  EXPECT_TRUE(prefix.IsEmptyFolder("C:\\junk\\sys\\logs"));  // emptied, not removed
  EXPECT_TRUE(prefix.Exists("C:\\junk\\reg\\r.dat"));
  EXPECT_EQ(Snapshot(canary), canaryBefore);
}

TEST_F(HeadlessRunTest, WhatStaysIsListedWithItsReasonAndTheExitCodeSaysSo) {
  prefix.Chmod("C:\\junk\\sys\\a.tmp", 0444);
  ASSERT_EQ(Run({"--clean", "--yes"}), kExitSomethingStayed);
  EXPECT_EQ(out,
            "已清理\t网页缓存\t3000\tC:\\junk\\web\\\n"
            "未清理\t系统文件\t1000\tC:\\junk\\sys\\\t【只读】\n"
            "清理完成！  成功清理 0.00386047 MB垃圾，1 项未能清理\n");
  EXPECT_TRUE(prefix.Exists("C:\\junk\\sys\\a.tmp"));
  EXPECT_FALSE(prefix.Exists("C:\\junk\\sys\\b.tmp"));

  // The JSON form says the same.
  prefix.FileOfSize("C:\\junk\\web\\again.bin", 10);
  ASSERT_EQ(Run({"--clean", "--yes", "--json"}), kExitSomethingStayed);
  const QJsonObject document = ParseJson(out);
  ASSERT_EQ(document["stayed"].toArray().size(), 1);
  EXPECT_EQ(document["stayed"][0]["reason"].toString(), "【只读】");
  EXPECT_EQ(document["stayed"][0]["bytes"].toInteger(), 1000);
  EXPECT_EQ(document["cleaned"][0]["path"].toString(), "C:\\junk\\web\\");
}

// A folder this user may not list is a row with its reason, as other rows
// with reasons are printed; a clean leaves it alone and still cleans the rest.
TEST_F(HeadlessRunTest, ARefusedFolderIsPrintedWithItsReasonAndACleanPassesItOver) {
  RefusedListing refused(prefix, "C:\\junk\\web");
  ASSERT_EQ(Run({"--scan"}), kExitDone);
  EXPECT_EQ(out,
            "系统文件\t2048\tC:\\junk\\sys\\\n"
            "网页缓存\t0\tC:\\junk\\web\\\t【需要管理员权限】\n"
            "总计\t2048\n");
  ASSERT_EQ(Run({"--scan", "--json"}), kExitDone);
  const QJsonObject document = ParseJson(out);
  const QJsonObject row = document["rows"][1].toObject();
  EXPECT_EQ(row["reason"].toString(), "【需要管理员权限】");
  EXPECT_EQ(row["bytes"].toInteger(), 0);
  EXPECT_EQ(row["items"].toInteger(), 0);
  EXPECT_FALSE(row["ticked"].toBool());
  EXPECT_EQ(document["total"]["bytes"].toInteger(), 2048);

  ASSERT_EQ(Run({"--clean", "--yes"}), kExitDone) << out << error;
  EXPECT_EQ(out,
            "已清理\t系统文件\t2048\tC:\\junk\\sys\\\n"
            "未勾选\t网页缓存\t0\tC:\\junk\\web\\\t【需要管理员权限】\n"
            "清理完成！  成功清理 0.00195313 MB垃圾\n");
  EXPECT_FALSE(prefix.Exists("C:\\junk\\sys\\a.tmp"));
  EXPECT_TRUE(prefix.Exists("C:\\junk\\web\\cache.bin"));
}

TEST_F(HeadlessRunTest, CleanLeavesRowsThatAreNotTickedAtFirst) {
  const std::string blob = BlobOf(
      R"({"Type":[{"系统垃圾":[{"说明":"","组":[)"
      R"({"Info":{"Name":"留着","Path":"C:\\junk\\sys\\","Rule":"*<SFIL>","Defaylt":"0"}},)"
      R"({"Info":{"Name":"清掉","Path":"C:\\junk\\web\\","Rule":"*<SFIL>","Defaylt":"1"}}]}]}]})");
  ASSERT_EQ(Run({"--clean", "--yes", "--json", "--category", "system"}, blob), kExitDone);
  const QJsonObject document = ParseJson(out);
  ASSERT_EQ(document["cleaned"].toArray().size(), 1);
  EXPECT_EQ(document["cleaned"][0]["type"].toString(), "清掉");
  ASSERT_EQ(document["skipped"].toArray().size(), 1);
  EXPECT_EQ(document["skipped"][0]["type"].toString(), "留着");
  EXPECT_EQ(document["skipped"][0]["bytes"].toInteger(), 1536);
  EXPECT_TRUE(document["stayed"].toArray().isEmpty());
  EXPECT_FALSE(prefix.Exists("C:\\junk\\web\\cache.bin"));
  EXPECT_TRUE(prefix.Exists("C:\\junk\\sys\\a.tmp"));
  EXPECT_TRUE(prefix.Exists("C:\\junk\\sys\\b.tmp"));
}

// Three places in one run; Wine runs in the second.
class HeadlessPlacesTest : public HeadlessRunTest {
 protected:
  HeadlessPlacesTest() {
    for (TempPrefix* other : {&running, &idle}) {
      other->FileOfSize("C:\\junk\\sys\\a.tmp", 100);
      other->FileOfSize("C:\\junk\\web\\cache.bin", 200);
    }
    run.places = {{"甲", prefix.Root(), prefixPlatform.get(), {}},
                  {"乙", running.Root(), runningPlatform.get(), {}},
                  {"丙", idle.Root(), idlePlatform.get(), {}}};
    run.wineRunning = [this](const std::string& hostPath) { return hostPath == running.Root(); };
  }

  int RunPlaces(std::initializer_list<const char*> options) {
    std::vector<std::string> arguments{"quillmoder"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::ostringstream printed, complained;
    const int code = RunHeadless(ParseCommandLine(arguments), run, TestRulesBlob(), printed, complained);
    out = printed.str();
    error = complained.str();
    return code;
  }

  TempPrefix running;
  TempPrefix idle;
  std::unique_ptr<Platform> runningPlatform = running.MakePlatform();
  std::unique_ptr<Platform> idlePlatform = idle.MakePlatform();
  HeadlessRun run;
};

TEST_F(HeadlessPlacesTest, OneScanNamesThePlaceAndTheLinuxPathOfEveryRow) {
  ASSERT_EQ(RunPlaces({"--scan", "--json"}), kExitDone);
  const QJsonArray rows = ParseJson(out)["rows"].toArray();
  std::vector<std::string> seen;
  for (const QJsonValue& row : rows) {
    seen.push_back(row["place"].toString().toStdString() + " " + row["linuxPath"].toString().toStdString());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "甲 " + prefix.Host("C:\\junk\\sys") + "/", "甲 " + prefix.Host("C:\\junk\\web") + "/",
                      "乙 " + running.Host("C:\\junk\\sys") + "/", "乙 " + running.Host("C:\\junk\\web") + "/",
                      "丙 " + idle.Host("C:\\junk\\sys") + "/", "丙 " + idle.Host("C:\\junk\\web") + "/"}));
  EXPECT_EQ(ParseJson(out)["total"].toObject()["bytes"].toInteger(), 5048 + 300 + 300);

  ASSERT_EQ(RunPlaces({"--scan"}), kExitDone);
  EXPECT_EQ(out.substr(0, out.find('\n')), "甲\t系统文件\t2048\tC:\\junk\\sys\\");
}

TEST_F(HeadlessPlacesTest, ACleanLeavesOutThePlaceWhereWineRunsUnlessToldOtherwise) {
  const std::string before = Snapshot(running.Root());
  ASSERT_EQ(RunPlaces({"--clean", "--yes", "--json"}), kExitSomethingStayed);
  EXPECT_NE(error.find("乙"), std::string::npos) << error;
  EXPECT_NE(error.find("--even-if-running"), std::string::npos) << error;
  EXPECT_EQ(Snapshot(running.Root()), before);
  EXPECT_FALSE(prefix.Exists("C:\\junk\\sys\\a.tmp"));
  EXPECT_FALSE(idle.Exists("C:\\junk\\sys\\a.tmp"));
  const QJsonObject document = ParseJson(out);
  EXPECT_EQ(document["leftOut"].toArray(), QJsonArray{"乙"});
  EXPECT_EQ(document["cleaned"].toArray().size(), 4);
  ASSERT_EQ(document["skipped"].toArray().size(), 2);
  EXPECT_EQ(document["skipped"][0]["place"].toString(), "乙");

  ASSERT_EQ(RunPlaces({"--clean", "--yes", "--even-if-running"}), kExitDone);
  EXPECT_FALSE(running.Exists("C:\\junk\\sys\\a.tmp"));
  EXPECT_NE(error.find("乙"), std::string::npos) << "says that it cleans anyway";
}

TEST_F(HeadlessPlacesTest, TheKeepListHoldsBackAPathInOnePlace) {
  run.keepList = {idle.Host("C:\\junk\\web")};
  ASSERT_EQ(RunPlaces({"--clean", "--yes", "--even-if-running"}), kExitDone);
  EXPECT_TRUE(idle.Exists("C:\\junk\\web\\cache.bin"));
  EXPECT_FALSE(running.Exists("C:\\junk\\web\\cache.bin"));
  EXPECT_NE(out.find("未勾选\t丙\t网页缓存\t0\tC:\\junk\\web\\\t【已保留】"), std::string::npos) << out;
}

TEST_F(HeadlessRunTest, RulesThatFailToLoadAreAnErrorAndTouchNothing) {
  const std::string before = Snapshot(prefix.Root());
  for (auto options : {std::initializer_list<const char*>{"--scan"}, {"--clean", "--yes"}}) {
    EXPECT_EQ(Run(options, "not a blob"), kExitError);
    EXPECT_EQ(out, "");
    EXPECT_EQ(error, "错误：载入配置失败！\n");
  }
  EXPECT_EQ(Snapshot(prefix.Root()), before);
}

}  // namespace
}  // namespace qm::testing
