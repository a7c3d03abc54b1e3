// The interface in English: the translations are complete, every text that
// reaches the windows from outside the app is translated with its values
// kept, and the windows and the command line speak English.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <set>
#include <sstream>

#include "app/headless_run.h"
#include "app/qt/results_window.h"
#include "app/texts.h"
#include "app/translation.h"
#include "app_fixture.h"

namespace qm::testing {
namespace {

TEST(English, EveryMessageOfTheTranslationFilesIsTranslated) {
  for (const char* file : {"quillmoder_en.ts", "rules_en.ts"}) {
    QFile ts(QStringLiteral(QM_TRANSLATIONS "/") + file);
    ASSERT_TRUE(ts.open(QIODevice::ReadOnly)) << file;
    QXmlStreamReader xml(&ts);
    int messages = 0;
    QString source;
    // `source` holds the last source text read, so a failing translation names the message it
    // belongs to.
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      if (xml.name() == QLatin1String("source")) source = xml.readElementText();
      if (xml.name() == QLatin1String("translation")) {
        ++messages;
        // A translation still marked unfinished, or left empty, counts as missing.
        EXPECT_NE(xml.attributes().value("type").toString().toStdString(), "unfinished")
            << source.toStdString();
        EXPECT_FALSE(xml.readElementText().isEmpty()) << source.toStdString();
      }
    }
    EXPECT_FALSE(xml.hasError()) << file << ": " << xml.errorString().toStdString();
    // More than 10 messages shows the right file was read, so the checks cannot pass on an empty
    // one.
    EXPECT_GT(messages, 10) << file;
  }
}

// The rules' names as data/rules.json holds them.
void CollectNames(const QJsonValue& value, std::set<QString>* names) {
  // Walks the whole JSON tree: any object with an Info member adds Info.Name, and its members are
  // walked too, so names nested at any depth are found.
  if (value.isArray()) {
    for (const QJsonValue& element : value.toArray()) CollectNames(element, names);
  } else if (value.isObject()) {
    const QJsonObject object = value.toObject();
    if (object.contains("Info")) names->insert(object["Info"]["Name"].toString());
    for (const QJsonValue& member : object) CollectNames(member, names);
  }
}

TEST(English, EveryShippedRuleHasAnEnglishName) {
  QFile rules(QStringLiteral(QM_RULES_JSON));
  ASSERT_TRUE(rules.open(QIODevice::ReadOnly));
  std::set<QString> names;
  CollectNames(QJsonDocument::fromJson(rules.readAll()).object(), &names);
  // A file that fails to parse yields an empty object, so more than 10 names shows the rules were
  // actually read.
  ASSERT_GT(names.size(), 10u);
  for (const QString& name : names) {
    // UiText returning the name unchanged means no English name is known for it.
    EXPECT_NE(UiText(name.toStdString()), name)
        << name.toStdString() << ": add its English name to translations/rules_en.ts";
  }
}

TEST(English, TextsFromOutsideTheAppKeepTheirValues) {
  const struct {
    const char* text;
    const char* english;
  } cases[] = {
      {"扫描完成！  共发现 0.104485 MB垃圾", "Scan done!  0.104485 MB of junk found"},
      {"正在扫描垃圾中...  目前发现 9.53674e-005 MB垃圾",
       "Scanning...  9.53674e-005 MB of junk found so far"},
      {"清理完成！  成功清理 1.5 MB垃圾，3 项未能清理",
       "Clean done!  1.5 MB of junk cleaned; items left behind: 3"},
      {"清理完成！  成功清理 0 MB垃圾", "Clean done!  0 MB of junk cleaned"},
      {"正在搜索...", "Searching..."},
      {"只读", "read-only"},
      {"【只读】", "[read-only]"},
      {"【其他】已变化", "[other] changed"},
      {"回收站", "Recycle bin"},
      {"Firefox 网页缓存", "Firefox web cache"},
      {"2.92969 KB", "2.92969 KB"},
      {"C:\\windows\\Temp\\", "C:\\windows\\Temp\\"},
      {"未知的文字", "未知的文字"},
      {"", ""},
      // Each line on its own, and a value that is itself a text of a known form.
      {"将删除 4 项垃圾，共 0.5 MB。\n位置：C: 盘（/tmp/p "
       "%2/drive_c）\n删除后无法恢复，确定要清理吗？",
       "4 items of junk, 0.5 MB in all, will be deleted.\nPlace: drive C: (/tmp/p %2/drive_c)\n"
       "Deleted files cannot be brought back. Clean now?"},
      // Almost a known form: the value is missing.
      {"扫描完成！  共发现  MB垃圾", "扫描完成！  共发现  MB垃圾"},
  };
  // Whole known forms are matched and their values carried through as written, whether floats in
  // exponent form, sizes or paths. A value that itself contains "%2" comes out unchanged, unknown
  // text and the empty string come back as they are, and a form whose value is missing is not
  // matched.
  for (const auto& c : cases) EXPECT_EQ(UiText(c.text).toStdString(), c.english) << c.text;
}

TEST(English, AReasonLeadsTheRowsName) {
  // The bracketed reason is translated and placed before the name; the changed reason also adds a
  // colon.
  EXPECT_EQ(WithReason("【只读】", "Web cache"), "[read-only] Web cache");
  EXPECT_EQ(WithReason("【其他】已变化", "Web cache"), "[other] changed: Web cache");
  EXPECT_EQ(WithReason("【需要管理员权限】", "Windows temp files"),
            "[Needs administrator rights] Windows temp files");
}

class EnglishWindows : public AppTest {};

TEST_F(EnglishWindows, TheResultsWindowSpeaksEnglishAndItsButtonsHoldTheirTexts) {
  state.CategoryFlags = {1, 0, 1, 0};
  // Categories 0 and 2 give 2048 + 3000 = 5048 bytes, which as float megabytes shows as
  // 0.00481415.
  ResultsWindow window(state, platform, TestRulesBlob());
  EXPECT_EQ(window.StatusLabel()->text(), "Waiting...");
  // The clean button turns on only when the scan ends, so waiting for it waits for the scan.
  ASSERT_TRUE(ProcessEventsUntil([&] { return window.CleanButton()->isEnabled(); }));
  EXPECT_EQ(window.StatusLabel()->text(), "Scan done!  0.00481415 MB of junk found");
  QTreeWidget* list = window.ResultList();
  EXPECT_EQ(list->headerItem()->text(kColumnType), "Junk type");
  EXPECT_EQ(list->headerItem()->text(kColumnPath), "Junk path");
  for (QPushButton* button : {window.ExitButton(), window.CleanButton()}) {
    EXPECT_TRUE(button->text() == "Exit" || button->text() == "Clean all junk")
        << button->text().toStdString();
    // Each button must fit its English text with 8 pixels to spare.
    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()) + 8, button->width())
        << button->text().toStdString();
  }
}

TEST_F(EnglishWindows, TheCommandLinePrintsEnglish) {
  const CommandLine line = ParseCommandLine({"quillmoder", "--scan"});
  std::ostringstream out, error;
  // The headless scan uses the same default categories, so its total line again reads 5048 bytes.
  ASSERT_EQ(RunHeadless(line, *prefixPlatform, TestRulesBlob(), out, error), kExitDone);
  EXPECT_EQ(out.str().substr(out.str().rfind("Total")), "Total\t5048\n");

  // What the clean pass says reaches the output in English.
  prefix.Chmod("C:\\junk\\sys\\a.tmp", 0444);
  std::ostringstream cleaned;
  ASSERT_EQ(RunHeadless(ParseCommandLine({"quillmoder", "--clean", "--yes"}), *prefixPlatform,
                        TestRulesBlob(), cleaned, error),
            kExitSomethingStayed);
  EXPECT_NE(cleaned.str().find("stayed\t系统文件\t1000\tC:\\junk\\sys\\\t[read-only]\n"),
            std::string::npos)
      << cleaned.str();
  EXPECT_NE(cleaned.str().find("Clean done!  0.00386047 MB of junk cleaned; items left behind: 1\n"),
            std::string::npos)
      << cleaned.str();
  // --clean without --yes is refused with an English explanation.
  EXPECT_EQ(
      ParseCommandLine({"quillmoder", "--clean"}).text,
      "--clean deletes files: add --yes to confirm, or first see what it would take with --scan.");
  EXPECT_NE(ParseCommandLine({"quillmoder", "--help"}).text.find("Show the version."),
            std::string::npos);
}

}  // namespace
}  // namespace qm::testing
