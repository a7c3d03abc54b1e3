#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace qm {

namespace {

// The names --category takes for JunkCategory k: an English word, the box's
// own text, or the number.
struct CategoryName {
  const char* word;
  const char* boxText;
};
constexpr std::array<CategoryName, 4> kCategoryNames = {{
    {"system", "系统垃圾"},
    {"registry", "注册表垃圾"},
    {"browser", "浏览器垃圾"},
    {"other", "其他垃圾"},
}};

// The category a --category value names; -1 when none.
int CategoryNamed(const QString& name) {
  for (int k = 0; k < 4; ++k) {
    if (name.compare(QLatin1String(kCategoryNames[k].word), Qt::CaseInsensitive) == 0 ||
        name == QString::fromUtf8(kCategoryNames[k].boxText) || name == QString::number(k)) {
      return k;
    }
  }
  return -1;
}

CommandLine BadUsage(const QString& why) {
  CommandLine line;
  line.action = CommandLine::Action::kBadUsage;
  line.text = why.toStdString();
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate(
      "CommandLine",
      "清理 Wine 前缀（或任何像 Windows 驱动器一样排列的文件夹）中的垃圾文件。\n"
      "不带选项时打开窗口；--scan 和 --clean 不开窗口，供脚本使用。\n"
      "退出码：0 完成，1 出错，2 用法错误，3 有项目未能清理。"));
  const QCommandLineOption help({"h", "help"},
                                QCoreApplication::translate("CommandLine", "显示本帮助。"));
  const QCommandLineOption version("version",
                                   QCoreApplication::translate("CommandLine", "显示版本。"));
  const QCommandLineOption scan(
      "scan",
      QCoreApplication::translate(
          "CommandLine", "不开窗口，扫描并列出找到的垃圾：每行类型、字节数、路径，最后是总计。"));
  const QCommandLineOption clean(
      "clean",
      QCoreApplication::translate(
          "CommandLine",
          "不开窗口，扫描后清理默认勾选的项目，列出清理掉和留下的项目。须同时给出 --yes。"));
  const QCommandLineOption yes(
      "yes", QCoreApplication::translate("CommandLine", "确认 --clean 删除文件。"));
  const QCommandLineOption json(
      "json", QCoreApplication::translate("CommandLine",
                                          "以一个 JSON 文档输出 --scan 或 --clean 的结果。"));
  const QCommandLineOption category(
      "category",
      QCoreApplication::translate("CommandLine",
                                  "要扫描的类别（在窗口里则是先勾选的类别）："
                                  "system、registry、browser、other 或 all，"
                                  "可重复或用逗号分隔。默认 system,browser。"),
      QCoreApplication::translate("CommandLine", "类别"));
  const QCommandLineOption prefix(
      "prefix",
      QCoreApplication::translate("CommandLine",
                                  "清理这个 Wine 前缀，而不是 $WINEPREFIX 或 ~/.wine。可重复。"),
      QCoreApplication::translate("CommandLine", "文件夹"));
  const QCommandLineOption allPlaces(
      "all-places", QCoreApplication::translate("CommandLine", "清理找到的所有位置，一个接一个。"));
  const QCommandLineOption evenIfRunning(
      "even-if-running",
      QCoreApplication::translate("CommandLine",
                                  "Wine 正在运行的位置也照样清理（默认跳过这样的位置）。"));
  const QCommandLineOption keep(
      "keep",
      QCoreApplication::translate("CommandLine", "把这个路径加进保留列表：其中的文件永远不会被清理。可重复。"),
      QCoreApplication::translate("CommandLine", "路径"));
  const QCommandLineOption noSettings(
      "no-settings",
      QCoreApplication::translate("CommandLine", "不读也不写设置文件（记住的选择和保留列表）。"));
  const QCommandLineOption listPlaces(
      "list-places",
      QCoreApplication::translate(
          "CommandLine", "列出找到的清理位置，每行一个：类型、名称、路径、用户名，以制表符分隔。"));
  parser.addOptions({help, version, scan, clean, yes, json, category, prefix, allPlaces,
                     evenIfRunning, keep, noSettings, listPlaces});

  if (!parser.parse(arguments)) return BadUsage(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    return BadUsage(QCoreApplication::translate("CommandLine", "多余的参数：%1")
                        .arg(parser.positionalArguments().join(' ')));
  }

  CommandLine line;
  if (parser.isSet(help)) {
    line.action = CommandLine::Action::kHelp;
    line.text = parser.helpText().toStdString();
    return line;
  }
  if (parser.isSet(version)) {
    line.action = CommandLine::Action::kVersion;
    line.text = "Quillmoder " + QCoreApplication::applicationVersion().toStdString() + "\n";
    return line;
  }
  if (parser.isSet(scan) && parser.isSet(clean)) {
    return BadUsage(QCoreApplication::translate("CommandLine", "--scan 和 --clean 只能选一个。"));
  }
  if (parser.isSet(clean) && !parser.isSet(yes)) {
    return BadUsage(QCoreApplication::translate(
        "CommandLine", "--clean 会删除文件：请加上 --yes 确认，或先用 --scan 看看会清理什么。"));
  }
  if (parser.isSet(yes) && !parser.isSet(clean)) {
    return BadUsage(QCoreApplication::translate("CommandLine", "--yes 只和 --clean 一起用。"));
  }
  if (parser.isSet(listPlaces) && (parser.isSet(scan) || parser.isSet(clean))) {
    return BadUsage(QCoreApplication::translate("CommandLine",
                                                "--list-places 不和 --scan 或 --clean 一起用。"));
  }
  if (parser.isSet(listPlaces)) line.action = CommandLine::Action::kListPlaces;
  if (parser.isSet(scan)) line.action = CommandLine::Action::kScan;
  if (parser.isSet(clean)) line.action = CommandLine::Action::kClean;
  if (!line.Headless() && parser.isSet(json)) {
    return BadUsage(
        QCoreApplication::translate("CommandLine", "--json 只和 --scan 或 --clean 一起用。"));
  }
  if (line.action == CommandLine::Action::kListPlaces && parser.isSet(category)) {
    return BadUsage(
        QCoreApplication::translate("CommandLine", "--category 不和 --list-places 一起用。"));
  }
  line.json = parser.isSet(json);

  if (parser.isSet(category)) {
    line.categoriesChosen = true;
    line.categories = {0, 0, 0, 0};
    for (const QString& value : parser.values(category)) {
      for (const QString& name : value.split(',', Qt::SkipEmptyParts)) {
        const QString trimmed = name.trimmed();
        if (trimmed.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
          line.categories = {1, 1, 1, 1};
          continue;
        }
        const int k = CategoryNamed(trimmed);
        if (k < 0) {
          return BadUsage(
              QCoreApplication::translate("CommandLine", "没有这个类别：%1").arg(trimmed));
        }
        line.categories[k] = 1;
      }
    }
    if (line.categories == std::array<int32_t, 4>{}) {
      return BadUsage(QCoreApplication::translate("CommandLine", "--category 没有给出类别。"));
    }
  }
  for (const QString& folder : parser.values(prefix)) {
    if (folder.isEmpty()) {
      return BadUsage(QCoreApplication::translate("CommandLine", "--prefix 需要一个文件夹。"));
    }
    line.prefixes.push_back(folder.toStdString());
  }
  line.allPlaces = parser.isSet(allPlaces);
  if (line.allPlaces && !line.prefixes.empty()) {
    return BadUsage(QCoreApplication::translate("CommandLine", "--all-places 不和 --prefix 一起用。"));
  }
  line.evenIfRunning = parser.isSet(evenIfRunning);
  if (line.evenIfRunning && line.action != CommandLine::Action::kClean) {
    return BadUsage(
        QCoreApplication::translate("CommandLine", "--even-if-running 只和 --clean 一起用。"));
  }
  for (const QString& path : parser.values(keep)) {
    if (path.isEmpty()) {
      return BadUsage(QCoreApplication::translate("CommandLine", "--keep 需要一个路径。"));
    }
    line.keep.push_back(path.toStdString());
  }
  line.noSettings = parser.isSet(noSettings);
  return line;
}

}  // namespace qm
