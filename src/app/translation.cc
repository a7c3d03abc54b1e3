#include "app/translation.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstring>

#include "app/ui_text.h"

namespace qm {

namespace {

// The rules' names are data: their translations live in
// translations/rules_en.ts, under this context (see ui_text.h).
constexpr char kRuleNames[] = "RuleNames";

// The English translations, once loaded: the program's own texts and the
// rules' names.
QTranslator* programTexts = nullptr;
QTranslator* ruleNames = nullptr;
// Qt's own texts in Chinese, for the Chinese interface; Qt writes them in
// English by itself.
QTranslator* qtChinese = nullptr;

// The language the environment names first; empty when it names none.
QString NamedLanguage() {
  const QString languages = qEnvironmentVariable("LANGUAGE");
  if (!languages.isEmpty()) return languages.section(':', 0, 0);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty()) return value;
  }
  return {};
}

}  // namespace

bool EnglishRequested() {
  const QString language = NamedLanguage();
  const QString base = language.section('.', 0, 0).section('@', 0, 0);
  return !base.isEmpty() && !base.startsWith(QLatin1String("zh")) && base != QLatin1String("C") &&
         base != QLatin1String("POSIX");
}

bool LoadTranslations() {
  // Kept for the life of the process: installed translators must outlive
  // every translation.
  if (!EnglishRequested()) {
    static QTranslator qt;
    if (!qt.load(QStringLiteral(":/i18n/qtbase_zh_CN.qm"))) return false;
    qtChinese = &qt;
    return true;
  }
  static QTranslator program;
  static QTranslator rules;
  if (!program.load(QStringLiteral(":/i18n/quillmoder_en.qm")) ||
      !rules.load(QStringLiteral(":/i18n/rules_en.qm"))) {
    return false;
  }
  programTexts = &program;
  ruleNames = &rules;
  return true;
}

void InstallTranslations() {
  if (qtChinese) QCoreApplication::installTranslator(qtChinese);
  if (!programTexts) return;
  QCoreApplication::installTranslator(programTexts);
  QCoreApplication::installTranslator(ruleNames);
}

QString Translated(const char* context, const char* text) {
  const QString translated = programTexts ? programTexts->translate(context, text) : QString();
  return translated.isEmpty() ? QString::fromUtf8(text) : translated;
}

QString UiText(const std::string& text) {
  if (!programTexts) return QString::fromStdString(text);
  return QString::fromStdString(TranslatedText(text, [](const char* context, const std::string& source) {
    const QTranslator* from = std::strcmp(context, kRuleNames) == 0 ? ruleNames : programTexts;
    return from->translate(context, source.c_str()).toStdString();
  }));
}

}  // namespace qm
