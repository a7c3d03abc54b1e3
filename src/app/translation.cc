#include "app/translation.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTranslator>
#include <array>

namespace qm {

namespace {

// Texts that reach the views with values in them, %1 and %2 standing for the
// values (numbers, paths, nested texts). A longer form comes before a shorter
// one that starts the same.
constexpr std::array kTemplates = {
    QT_TRANSLATE_NOOP("UiText", "正在扫描垃圾中...  目前发现 %1 MB垃圾"),
    QT_TRANSLATE_NOOP("UiText", "扫描完成！  共发现 %1 MB垃圾，已选 %2 MB"),
    QT_TRANSLATE_NOOP("UiText", "扫描完成！  共发现 %1 MB垃圾"),
    QT_TRANSLATE_NOOP("UiText", "正在清理... 已清理 %1 MB"),
    QT_TRANSLATE_NOOP("UiText", "清理完成！  成功清理 %1 MB垃圾，%2 项未能清理"),
    QT_TRANSLATE_NOOP("UiText", "清理完成！  成功清理 %1 MB垃圾"),
    QT_TRANSLATE_NOOP("UiText", "将删除 %1 项垃圾，共 %2 MB。"),
    QT_TRANSLATE_NOOP("UiText", "位置：%1"),
    QT_TRANSLATE_NOOP("UiText", "Wine 正在这些位置运行：%1。"),
    QT_TRANSLATE_NOOP("UiText", "Wine 正在这些游戏的前缀中运行，它们的残留这次不会清理：%1。"),
    QT_TRANSLATE_NOOP("UiText", "设置文件“%1”已损坏，已移到“%2”，本次使用默认设置。"),
    QT_TRANSLATE_NOOP("UiText", "设置文件“%1”已损坏，本次使用默认设置。"),
    QT_TRANSLATE_NOOP("UiText", "无法读取设置文件“%1”，本次使用默认设置。"),
    QT_TRANSLATE_NOOP("UiText", "C: 盘（%1）"),
    QT_TRANSLATE_NOOP("UiText",
                      "“%1”不是可清理的位置：其中既没有 drive_c 也没有 dosdevices 文件夹，"
                      "也不是 Windows 分区的根文件夹。"),
    QT_TRANSLATE_NOOP("UiText", "保留存档 %1，移到 %2"),
    QT_TRANSLATE_NOOP("UiText", "已卸载游戏的残留：%1。"),
    QT_TRANSLATE_NOOP("UiText", "Steam 残留未判断：%1"),
    QT_TRANSLATE_NOOP("UiText", "Steam 库 %1 无法访问"),
    QT_TRANSLATE_NOOP("UiText", "无法读取 Steam 库 %1"),
    QT_TRANSLATE_NOOP("UiText", "无法读取 %1"),
    // A reason a row stayed: its mark, and words after it when there are.
    QT_TRANSLATE_NOOP("UiText", "【%1】%2"),
    QT_TRANSLATE_NOOP("UiText", "【%1】"),
    // A place and its folder ("Steam：Portal 2（~/.steam/...）"), last: any
    // text of these shapes matches them.
    QT_TRANSLATE_NOOP("UiText", "%1（%2）"),
    QT_TRANSLATE_NOOP("UiText", "%1：%2"),
};

// Texts that reach the views whole (besides the rules' names).
constexpr std::array kWholeTexts = {
    QT_TRANSLATE_NOOP("UiText", "正在搜索..."),
    QT_TRANSLATE_NOOP("UiText", "载入配置失败！"),
    QT_TRANSLATE_NOOP("UiText", "载入配置信息失败！"),
    QT_TRANSLATE_NOOP("UiText", "错误"),
    QT_TRANSLATE_NOOP("UiText", "只读"),
    QT_TRANSLATE_NOOP("UiText", "无权限"),
    QT_TRANSLATE_NOOP("UiText", "正在使用"),
    QT_TRANSLATE_NOOP("UiText", "已挂载"),
    QT_TRANSLATE_NOOP("UiText", "其他"),
    QT_TRANSLATE_NOOP("UiText", "已变化"),
    QT_TRANSLATE_NOOP("UiText", "云端文件"),
    QT_TRANSLATE_NOOP("UiText", "C: 盘"),
    QT_TRANSLATE_NOOP("UiText", "回收站里的文件也会一并删除。"),
    QT_TRANSLATE_NOOP("UiText", "删除后无法恢复，确定要清理吗？"),
    QT_TRANSLATE_NOOP("UiText", "确认清理"),
    QT_TRANSLATE_NOOP("UiText", "清理"),
    QT_TRANSLATE_NOOP("UiText", "取消"),
    QT_TRANSLATE_NOOP("UiText", "提示"),
    QT_TRANSLATE_NOOP("UiText", "没有勾选任何项目，请先勾选要清理的垃圾。"),
    QT_TRANSLATE_NOOP("UiText", "清理位置"),
    QT_TRANSLATE_NOOP("UiText", "已保留"),
    QT_TRANSLATE_NOOP("UiText", "跳过这些位置"),
    QT_TRANSLATE_NOOP("UiText", "照样清理"),
    QT_TRANSLATE_NOOP("UiText", "清理正在运行的程序的文件可能损坏它的数据；默认跳过这些位置。"),
    QT_TRANSLATE_NOOP("UiText", "游戏与 Wine 残留"),
    QT_TRANSLATE_NOOP("UiText", "已卸载"),
    QT_TRANSLATE_NOOP("UiText", "已卸载游戏的前缀"),
    QT_TRANSLATE_NOOP("UiText", "已卸载游戏的着色器缓存"),
    QT_TRANSLATE_NOOP("UiText", "已卸载游戏的存档（连同存档删除）"),
    QT_TRANSLATE_NOOP("UiText", "Lutris 不再使用的前缀"),
    QT_TRANSLATE_NOOP("UiText", "Wine 旧版安装包"),
    QT_TRANSLATE_NOOP("UiText", "winetricks 下载缓存"),
    QT_TRANSLATE_NOOP("UiText", "Steam 库或列表无法读取，已卸载游戏的残留暂不判断"),
    QT_TRANSLATE_NOOP("UiText", "游戏存档会先移到 quillmoder/kept-saves 文件夹保留，不会删除。"),
    QT_TRANSLATE_NOOP("UiText", "勾选了“连同存档删除”的游戏，存档也会删除。"),
};

// The rules' names are data: their translations live in
// translations/rules_en.ts, under this context.
constexpr char kRuleNames[] = "RuleNames";

// The English translations, once loaded: the program's own texts and the
// rules' names.
QTranslator* programTexts = nullptr;
QTranslator* ruleNames = nullptr;
// Qt's own texts in Chinese, for the Chinese interface; Qt writes them in
// English by itself.
QTranslator* qtChinese = nullptr;

// The values of `line` when it has the form of `form`, whose %1, %2 stand for
// values of at least one character; false when it has another form. Each
// value ends at the first place where the rest of the form can follow.
bool MatchForm(const QString& form, const QString& line, QStringList* values) {
  static const QRegularExpression marker(QStringLiteral("%\\d"));
  const QStringList literals = form.split(marker);
  if (!line.startsWith(literals.first()) || !line.endsWith(literals.last())) return false;
  qsizetype at = literals.first().size();
  const qsizetype end = line.size() - literals.last().size();
  values->clear();
  for (qsizetype i = 1; i < literals.size(); ++i) {
    const bool last = i == literals.size() - 1;
    const qsizetype next = last ? end : line.indexOf(literals[i], at + 1);
    if (next < 0 || next <= at || next > end) return false;
    values->append(line.mid(at, next - at));
    at = next + literals[i].size();
  }
  return at == line.size();
}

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

bool IsWholeText(const QString& line) {
  static const QSet<QString> whole = [] {
    QSet<QString> texts;
    for (const char* text : kWholeTexts) texts.insert(QString::fromUtf8(text));
    return texts;
  }();
  return whole.contains(line);
}

QString TranslatedLine(const QString& line) {
  const QByteArray utf8 = line.toUtf8();
  if (IsWholeText(line)) return Translated("UiText", utf8.constData());
  const QString ruleName = ruleNames->translate(kRuleNames, utf8.constData());
  if (!ruleName.isEmpty()) return ruleName;
  QStringList values;
  for (const char* form : kTemplates) {
    if (!MatchForm(QString::fromUtf8(form), line, &values)) continue;
    for (QString& value : values) value = TranslatedLine(value);
    // Both values at once: a value holding "%2" stays as it is.
    const QString translated = Translated("UiText", form);
    return values.size() == 1 ? translated.arg(values[0]) : translated.arg(values[0], values[1]);
  }
  return line;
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
  const QString source = QString::fromStdString(text);
  if (!programTexts) return source;
  QStringList lines = source.split('\n');
  for (QString& line : lines) line = TranslatedLine(line);
  return lines.join('\n');
}

}  // namespace qm
