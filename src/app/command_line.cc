/*
 * Turns the argument vector into a CommandLine with CLI11. It registers the flags and the
 * repeatable options, parses, and maps CLI11's errors to translated bad-usage messages. It then
 * checks option combinations in a fixed order, where the first failure wins, and fills the record.
 * The help text comes from its own table, aligned by terminal columns, rather than from CLI11.
 * SearchAgainOptions writes categories back in the word form ParseCommandLine reads.
 * AnswerCommandLine finishes the actions that only print and returns -1 for those the caller runs.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

#include "app/texts.h"

namespace qm {

namespace {

// The names --category takes for JunkCategory k: an English word, the box's
// own text, or the number.
struct CategoryName {
  // Matched without regard to ASCII case.
  const char* word;
  // Matched byte for byte.
  const char* boxText;
};
// The position in this table is the category index k, which both CategoryNamed and
// SearchAgainOptions rely on.
constexpr std::array<CategoryName, 4> kCategoryNames = {{
    {"system", "系统垃圾"},
    {"registry", "注册表垃圾"},
    {"browser", "浏览器垃圾"},
    {"other", "其他垃圾"},
}};

std::string Lower(std::string text) {
  // Only ASCII A to Z are lowered; UTF-8 bytes pass through unchanged. The cast to unsigned char
  // keeps bytes above 0x7F from becoming negative.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return text;
}

// The category a --category value names; -1 when none.
int CategoryNamed(const std::string& name) {
  for (int k = 0; k < 4; ++k) {
    // The number is compared as a string, so "2" names browser but "02" names nothing. "Browser"
    // lowers to "browser" and also gives 2.
    if (Lower(name) == kCategoryNames[k].word || name == kCategoryNames[k].boxText ||
        name == std::to_string(k)) {
      return k;
    }
  }
  return -1;
}

std::string Trimmed(const std::string& text) {
  // Strips only spaces and tabs from both ends: "  system\t" gives "system". A piece made only of
  // blanks gives an empty string.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

CommandLine BadUsage(const std::string& why) {
  // Every other field keeps its default; the caller only reads `text` for this action.
  CommandLine line;
  line.action = CommandLine::Action::kBadUsage;
  line.text = why;
  return line;
}

// One option as the help lists it.
struct HelpEntry {
  // The option column; its width in columns sets the alignment of every line.
  std::string names;  // "-h, --help", "--prefix <文件夹>"
  // The explanation printed after the padding.
  std::string text;
};

// Columns a text takes on a terminal: a character beyond ASCII (here Chinese)
// takes two.
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (unsigned char c : text) {
    // ASCII bytes take one column, and UTF-8 lead bytes (0xC0 and up) take two. Continuation bytes
    // (0x80 to 0xBF) take none, so a three-byte Chinese character counts as 2. "--prefix <文件夹>"
    // gives 10 + 6 + 1 = 17.
    if (c < 0x80) {
      ++columns;
    } else if (c >= 0xC0) {
      columns += 2;
    }
  }
  return columns;
}

std::string HelpText(const std::vector<HelpEntry>& entries) {
  std::string help = Translate("CommandLine", "用法：quillmoder [选项]") + "\n" +
                     Translate("CommandLine",
                               "清理 Wine 前缀（或任何像 Windows 驱动器一样排列的文件夹）中的垃圾文件。\n"
                               "不带选项时打开窗口；--scan 和 --clean 不开窗口，供脚本使用。\n"
                               "退出码：0 完成，1 出错，2 用法错误，3 有项目未能清理。") +
                     "\n\n" + Translate("CommandLine", "选项：") + "\n";
  size_t width = 0;
  // The widest names column; since every entry is at most this wide, the padding below never
  // underflows.
  for (const HelpEntry& entry : entries) width = std::max(width, Columns(entry.names));
  for (const HelpEntry& entry : entries) {
    // Each name is padded to width + 2 columns, so every explanation starts in the same column.
    help += "  " + entry.names + std::string(width - Columns(entry.names) + 2, ' ') + entry.text + "\n";
  }
  return help;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CLI::App app;
  // The empty call removes CLI11's own help flag, so -h and --help become a plain bool here and
  // the translated HelpText is printed instead.
  app.set_help_flag();
  bool help = false, version = false, scan = false, clean = false, yes = false, json = false,
       listPlaces = false, allPlaces = false, leftovers = false, evenIfRunning = false,
       noSettings = false, startSearch = false;
  std::vector<std::string> categories, prefixes, keep;
  const std::string folderName = Translate("CommandLine", "文件夹");
  const std::string categoryName = Translate("CommandLine", "类别");
  // This table only feeds the help text and is not tied to the add_flag and add_option calls
  // below, so each option must be added in both places.
  const std::vector<HelpEntry> entries = {
      {"-h, --help", Translate("CommandLine", "显示本帮助。")},
      {"--version", Translate("CommandLine", "显示版本。")},
      {"--scan", Translate("CommandLine",
                           "不开窗口，扫描并列出找到的垃圾：每行类型、字节数、路径，最后是总计。")},
      {"--clean", Translate("CommandLine",
                            "不开窗口，扫描后清理默认勾选的项目，列出清理掉和留下的项目。须同时给出 --yes。")},
      {"--yes", Translate("CommandLine", "确认 --clean 删除文件。")},
      {"--json", Translate("CommandLine", "以一个 JSON 文档输出 --scan 或 --clean 的结果。")},
      {"--category <" + categoryName + ">",
       Translate("CommandLine",
                 "要扫描的类别（在窗口里则是先勾选的类别）："
                 "system、registry、browser、other 或 all，"
                 "可重复或用逗号分隔。默认 system,browser。")},
      {"--prefix <" + folderName + ">",
       Translate("CommandLine", "清理这个 Wine 前缀，而不是 $WINEPREFIX 或 ~/.wine。可重复。")},
      {"--all-places", Translate("CommandLine", "清理找到的所有位置，一个接一个。")},
      {"--leftovers", Translate("CommandLine",
                                "清理“游戏与 Wine 残留”：已卸载游戏的前缀（存档保留）和着色器缓存、"
                                "Wine 的旧安装包等。")},
      {"--even-if-running",
       Translate("CommandLine", "Wine 正在运行的位置也照样清理（默认跳过这样的位置）。")},
      {"--keep <" + Translate("CommandLine", "路径") + ">",
       Translate("CommandLine", "把这个路径加进保留列表：其中的文件永远不会被清理。可重复。")},
      {"--no-settings", Translate("CommandLine", "不读也不写设置文件（记住的选择和保留列表）。")},
      {"--start-search",
       Translate("CommandLine", "打开窗口后立即开始搜寻（--category 选的类别），不等点击“开始搜寻”。")},
      {"--list-places",
       Translate("CommandLine", "列出找到的清理位置，每行一个：类型、名称、路径、用户名，以制表符分隔。")},
      {"--restore <" + Translate("CommandLine", "文件") + ">",
       Translate("CommandLine",
                 "把清理前写下的注册表备份恢复到 --prefix 指定的（或默认的）Wine 前缀，"
                 "Wine 正在运行时不恢复；Windows 版恢复到本机的注册表。")},
  };
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_flag("--scan", scan);
  app.add_flag("--clean", clean);
  app.add_flag("--yes", yes);
  app.add_flag("--json", json);
  app.add_flag("--list-places", listPlaces);
  app.add_flag("--all-places", allPlaces);
  app.add_flag("--leftovers", leftovers);
  app.add_flag("--even-if-running", evenIfRunning);
  app.add_flag("--no-settings", noSettings);
  app.add_flag("--start-search", startSearch);
  // One value each time, the option given as often as wanted.
  const auto addRepeated = [&app](const char* name, std::vector<std::string>& values) {
    // Each occurrence takes exactly one value, and TakeAll keeps every occurrence in order. Comma
    // lists inside a value are split later, for --category only.
    return app.add_option(name, values)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  };
  CLI::Option* category = addRepeated("--category", categories);
  addRepeated("--prefix", prefixes);
  addRepeated("--keep", keep);
  std::string restoreFile;
  // Not repeatable. Its count is checked later, so an option given with an empty value still
  // counts as present.
  CLI::Option* restore = app.add_option("--restore", restoreFile)->expected(1)->allow_extra_args(false);

  // The pointers point into `arguments`, which outlives the parse. The first entry is the program
  // name, as CLI11 expects.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ExtrasError&) {
    std::string extras;
    for (const std::string& extra : app.remaining()) extras += (extras.empty() ? "" : " ") + extra;
    // If the first leftover starts with '-', the message calls it an unknown option; otherwise it
    // calls everything left over extra arguments, joined by spaces.
    const bool option = !app.remaining().empty() && app.remaining().front().rfind('-', 0) == 0;
    return BadUsage(WithValues(option ? Translate("CommandLine", "未知的选项：%1")
                                     : Translate("CommandLine", "多余的参数：%1"),
                              extras));
  } catch (const CLI::ParseError& error) {
    // An option that takes a value came without one.
    for (const char* name : {"--category", "--prefix", "--keep", "--restore"}) {
      // The option is recognised by whether the error text starts with its name. Any other parse
      // error is passed on with CLI11's own text.
      if (std::string(error.what()).rfind(name, 0) == 0) {
        return BadUsage(WithValues(Translate("CommandLine", "%1 后面缺少值。"), name));
      }
    }
    return BadUsage(error.what());
  }

  CommandLine line;
  // Help and version are answered before any combination check, so "--help --scan --clean" still
  // prints the help.
  if (help) {
    line.action = CommandLine::Action::kHelp;
    line.text = HelpText(entries);
    return line;
  }
  if (version) {
    line.action = CommandLine::Action::kVersion;
    line.text = std::string("Quillmoder ") + QM_VERSION + "\n";
    return line;
  }
  if (scan && clean) return BadUsage(Translate("CommandLine", "--scan 和 --clean 只能选一个。"));
  if (clean && !yes) {
    return BadUsage(Translate(
        "CommandLine", "--clean 会删除文件：请加上 --yes 确认，或先用 --scan 看看会清理什么。"));
  }
  if (yes && !clean) return BadUsage(Translate("CommandLine", "--yes 只和 --clean 一起用。"));
  if (listPlaces && (scan || clean)) {
    return BadUsage(Translate("CommandLine", "--list-places 不和 --scan 或 --clean 一起用。"));
  }
  if (restore->count() > 0) {
    // These checks ensure that the listPlaces, scan and clean assignments below can never
    // overwrite kRestore.
    if (scan || clean || listPlaces || allPlaces || prefixes.size() > 1 || restoreFile.empty()) {
      return BadUsage(Translate("CommandLine",
                                "--restore 需要一个备份文件，只和一个 --prefix 一起用，"
                                "不和 --scan、--clean、--list-places 或 --all-places 一起用。"));
    }
    line.action = CommandLine::Action::kRestore;
    line.restoreFile = restoreFile;
  }
  // At most one of these applies, because scan with clean and list-places with either were
  // rejected above.
  if (listPlaces) line.action = CommandLine::Action::kListPlaces;
  if (scan) line.action = CommandLine::Action::kScan;
  if (clean) line.action = CommandLine::Action::kClean;
  // Headless() depends on the action just set, so this check must come after those assignments.
  if (!line.Headless() && json) {
    return BadUsage(Translate("CommandLine", "--json 只和 --scan 或 --clean 一起用。"));
  }
  if (listPlaces && category->count() > 0) {
    return BadUsage(Translate("CommandLine", "--category 不和 --list-places 一起用。"));
  }
  line.json = json;

  // The categories are zeroed only when --category is given, otherwise the default stays.
  // "--category browser --category other,2" gives {0,0,1,1}; "all" ticks every box; names may
  // repeat.
  if (category->count() > 0) {
    line.categoriesChosen = true;
    line.categories = {0, 0, 0, 0};
    for (const std::string& value : categories) {
      for (const std::string& piece : CLI::detail::split(value, ',')) {
        const std::string name = Trimmed(piece);
        // Empty pieces, as in "system,,other", are skipped. A value made only of commas leaves
        // every box unticked and fails the check below.
        if (name.empty()) continue;
        if (Lower(name) == "all") {
          line.categories = {1, 1, 1, 1};
          continue;
        }
        const int k = CategoryNamed(name);
        if (k < 0) return BadUsage(WithValues(Translate("CommandLine", "没有这个类别：%1"), name));
        line.categories[k] = 1;
      }
    }
    if (line.categories == std::array<int32_t, 4>{}) {
      return BadUsage(Translate("CommandLine", "--category 没有给出类别。"));
    }
  }
  for (const std::string& folder : prefixes) {
    // An empty --prefix value is rejected; the others keep their given order.
    if (folder.empty()) return BadUsage(Translate("CommandLine", "--prefix 需要一个文件夹。"));
    line.prefixes.push_back(folder);
  }
  line.allPlaces = allPlaces;
  // Conflicts between places are checked after the categories, so a bad category name is reported
  // first.
  if (line.allPlaces && !line.prefixes.empty()) {
    return BadUsage(Translate("CommandLine", "--all-places 不和 --prefix 一起用。"));
  }
  line.leftovers = leftovers;
  if (line.leftovers && (line.allPlaces || !line.prefixes.empty())) {
    return BadUsage(Translate("CommandLine", "--leftovers 不和 --prefix 或 --all-places 一起用。"));
  }
  line.evenIfRunning = evenIfRunning;
  // Even a kRestore or kListPlaces action rejects this flag.
  if (line.evenIfRunning && line.action != CommandLine::Action::kClean) {
    return BadUsage(Translate("CommandLine", "--even-if-running 只和 --clean 一起用。"));
  }
  for (const std::string& path : keep) {
    if (path.empty()) return BadUsage(Translate("CommandLine", "--keep 需要一个路径。"));
    line.keep.push_back(path);
  }
  line.noSettings = noSettings;
  line.startSearch = startSearch;
  // Every action but the window, including kRestore, rejects --start-search.
  if (line.startSearch && line.action != CommandLine::Action::kWindow) {
    return BadUsage(Translate("CommandLine",
                              "--start-search 只用于窗口，不和 --scan、--clean、--list-places 或 --restore 一起用。"));
  }
  return line;
}

std::string SearchAgainOptions(const std::array<int32_t, 4>& categories) {
  std::string chosen;
  for (int k = 0; k < 4; ++k) {
    // Only boxes holding exactly 1 are named, in index order: {0,1,0,1} gives "registry,other".
    if (categories[k] != 1) continue;
    if (!chosen.empty()) chosen += ',';
    chosen += kCategoryNames[k].word;
  }
  return "--start-search --category " + chosen;
}

std::string Complaint(const std::string& text) {
  // Wraps the text in the translated template that leads with the program's name.
  return WithValues(Translate("CommandLine", "quillmoder：%1"), text);
}

int AnswerCommandLine(const CommandLine& line, std::ostream& out, std::ostream& error) {
  switch (line.action) {
    case CommandLine::Action::kHelp:
    case CommandLine::Action::kVersion:
      // Help and version go to `out` and end with kExitDone; a bad command line writes its
      // complaint and a pointer to --help on `error`.
      out << line.text;
      return kExitDone;
    case CommandLine::Action::kBadUsage:
      error << Complaint(line.text) << '\n'
            << Translate("CommandLine", "用法见 quillmoder --help。") << '\n';
      return kExitBadUsage;
    // kWindow and every action that runs a pass land here, so -1 tells the caller to go on.
    default:
      return -1;
  }
}

}  // namespace qm
