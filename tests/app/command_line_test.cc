// What the command line asks for, and when the windows can open.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "app/qt/display.h"
#include "environment_override.h"

namespace qm {
namespace {

using Action = CommandLine::Action;

// The program name goes first as argument 0, so the options parse as real command-line arguments.
CommandLine Parse(std::initializer_list<const char*> options) {
  std::vector<std::string> arguments{"quillmoder"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return ParseCommandLine(arguments);
}

// Joins the options with single spaces for failure messages; an empty list gives an empty label.
std::string Joined(std::initializer_list<const char*> options) {
  std::string joined;
  for (const char* option : options) joined += std::string(joined.empty() ? "" : " ") + option;
  return joined;
}

// With no --category the flags default to {1, 0, 1, 0} and categoriesChosen stays false. Each
// --category sets categoriesChosen and accepts English names in any letter case, the Chinese
// category names, an index, comma lists and "all"; repeated options add up, so "System,other" plus
// "1" gives {1, 1, 0, 1}. Option order does not matter, and --prefix takes its value as the next
// argument or after '=', repeating to build a list.
TEST(CommandLine, ActionsAndTheirOptions) {
  const struct {
    std::initializer_list<const char*> options;
    Action action;
    bool json;
    std::array<int32_t, 4> categories;
    std::vector<std::string> prefixes;
    bool chosen = false;
  } cases[] = {
      {{}, Action::kWindow, false, {1, 0, 1, 0}, {}},
      {{"--prefix", "/tmp/p"}, Action::kWindow, false, {1, 0, 1, 0}, {"/tmp/p"}},
      {{"--scan"}, Action::kScan, false, {1, 0, 1, 0}, {}},
      {{"--scan", "--json", "--prefix=/x y"}, Action::kScan, true, {1, 0, 1, 0}, {"/x y"}},
      {{"--clean", "--yes"}, Action::kClean, false, {1, 0, 1, 0}, {}},
      {{"--yes", "--json", "--clean"}, Action::kClean, true, {1, 0, 1, 0}, {}},
      {{"--scan", "--category", "browser"}, Action::kScan, false, {0, 0, 1, 0}, {}, true},
      {{"--category", "other"}, Action::kWindow, false, {0, 0, 0, 1}, {}, true},
      {{"--scan", "--category", "System,other", "--category", "1"},
       Action::kScan,
       false,
       {1, 1, 0, 1},
       {},
       true},
      {{"--scan", "--category", "浏览器垃圾"}, Action::kScan, false, {0, 0, 1, 0}, {}, true},
      {{"--scan", "--category", "all"}, Action::kScan, false, {1, 1, 1, 1}, {}, true},
      {{"--list-places"}, Action::kListPlaces, false, {1, 0, 1, 0}, {}},
      {{"--list-places", "--prefix", "/tmp/p"}, Action::kListPlaces, false, {1, 0, 1, 0}, {"/tmp/p"}},
      {{"--scan", "--prefix", "/a", "--prefix=/b"}, Action::kScan, false, {1, 0, 1, 0}, {"/a", "/b"}},
      {{"--restore", "/b/x.reg", "--prefix", "/a"}, Action::kRestore, false, {1, 0, 1, 0}, {"/a"}},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.options);
    const std::string label = Joined(c.options);
    // line.text goes with the action check because it holds what the parser said when it refused.
    EXPECT_EQ(line.action, c.action) << label << ": " << line.text;
    EXPECT_EQ(line.json, c.json) << label;
    EXPECT_EQ(line.categories, c.categories) << label;
    EXPECT_EQ(line.prefixes, c.prefixes) << label;
    EXPECT_EQ(line.categoriesChosen, c.chosen) << label;
  }
}

TEST(CommandLine, PlacesRunningWineAndTheKeepList) {
  // --keep takes its value both as the next argument and after '=', values may contain spaces, and
  // the list keeps their order.
  const CommandLine line = Parse({"--clean", "--yes", "--all-places", "--even-if-running", "--keep",
                                  "/a", "--keep=b c", "--no-settings"});
  EXPECT_EQ(line.action, Action::kClean) << line.text;
  EXPECT_TRUE(line.allPlaces);
  EXPECT_TRUE(line.evenIfRunning);
  EXPECT_EQ(line.keep, (std::vector<std::string>{"/a", "b c"}));
  EXPECT_TRUE(line.noSettings);
  const CommandLine plain = Parse({"--scan"});
  // A bare --scan sets none of these flags.
  EXPECT_FALSE(plain.allPlaces || plain.evenIfRunning || plain.noSettings || plain.leftovers);
  EXPECT_TRUE(Parse({"--clean", "--yes", "--leftovers"}).leftovers);
}

// The rescan as administrator starts the window program on the same
// categories, searching at once.
TEST(CommandLine, StartSearchOpensTheWindowsOnTheCategoriesGiven) {
  EXPECT_FALSE(Parse({}).startSearch);
  const CommandLine line = Parse({"--start-search", "--category", "system,other"});
  EXPECT_EQ(line.action, Action::kWindow) << line.text;
  EXPECT_TRUE(line.startSearch);
  EXPECT_EQ(line.categories, (std::array<int32_t, 4>{1, 0, 0, 1}));
  for (const std::array<int32_t, 4>& categories :
       {std::array<int32_t, 4>{1, 0, 1, 0}, {0, 1, 0, 0}, {1, 1, 1, 1}}) {
    // SearchAgainOptions gives one space-separated string; splitting it and parsing it again must
    // give back the window action with startSearch and the same categories.
    const std::string options = SearchAgainOptions(categories);
    std::vector<std::string> arguments{"quillmoder"};
    for (size_t at = 0, end; at < options.size(); at = end + 1) {
      // end is the next space or the string's end, so the last option is taken too.
      end = std::min(options.find(' ', at), options.size());
      arguments.push_back(options.substr(at, end - at));
    }
    const CommandLine again = ParseCommandLine(arguments);
    EXPECT_EQ(again.action, Action::kWindow) << options;
    EXPECT_TRUE(again.startSearch) << options;
    EXPECT_EQ(again.categories, categories) << options;
  }
  // Categories are written by lowercase name, in index order, joined by commas.
  EXPECT_EQ(SearchAgainOptions({1, 0, 1, 0}), "--start-search --category system,browser");
}

TEST(CommandLine, HelpListsEveryOptionAndVersionNamesTheProgram) {
  const CommandLine help = Parse({"--help"});
  EXPECT_EQ(help.action, Action::kHelp);
  for (const char* option : {"--help", "--version", "--scan", "--clean", "--yes", "--json",
                             "--category", "--prefix", "--list-places", "--all-places",
                             "--even-if-running", "--keep", "--no-settings", "--start-search"}) {
    EXPECT_NE(help.text.find(option), std::string::npos) << option;
  }
  // -h is the short form of --help.
  EXPECT_EQ(Parse({"-h"}).action, Action::kHelp);
  // Help and version win over anything else given with them.
  EXPECT_EQ(Parse({"--clean", "--help"}).action, Action::kHelp);
  const CommandLine version = Parse({"--version", "--scan"});
  EXPECT_EQ(version.action, Action::kVersion);
  // rfind from position 0 checks that the text starts with the program's name.
  EXPECT_EQ(version.text.rfind("Quillmoder ", 0), 0u) << version.text;
}

TEST(CommandLine, BadUsageSaysWhatIsWrong) {
  const struct {
    std::initializer_list<const char*> options;
    const char* said;
  } cases[] = {
      {{"--clean"}, "--yes"},  // a clean never starts unconfirmed
      {{"--bogus"}, "bogus"},
      {{"--scan", "--clean", "--yes"}, "--scan"},
      {{"--yes"}, "--clean"},
      {{"--yes", "--scan"}, "--clean"},
      {{"--json"}, "--json"},
      {{"--list-places", "--category", "browser"}, "--category"},
      {{"--scan", "--category", "trash"}, "trash"},
      {{"--scan", "--category", ","}, "--category"},
      {{"--scan", "--category"}, "category"},
      {{"--scan", "--prefix="}, "--prefix"},
      {{"--list-places", "--scan"}, "--list-places"},
      {{"--list-places", "--json"}, "--json"},
      {{"--scan", "leftover"}, "leftover"},
      {{"--scan", "--all-places", "--prefix", "/a"}, "--all-places"},
      {{"--scan", "--even-if-running"}, "--even-if-running"},
      {{"--keep="}, "--keep"},
      {{"--scan", "--leftovers", "--prefix", "/a"}, "--leftovers"},
      {{"--scan", "--leftovers", "--all-places"}, "--leftovers"},
      {{"--restore", "x.reg", "--scan"}, "--restore"},
      {{"--restore", "x.reg", "--clean", "--yes"}, "--restore"},
      {{"--restore", "x.reg", "--prefix", "/a", "--prefix", "/b"}, "--restore"},
      {{"--restore"}, "restore"},
      {{"--start-search", "--scan"}, "--start-search"},
      {{"--start-search", "--clean", "--yes"}, "--start-search"},
      {{"--start-search", "--list-places"}, "--start-search"},
  };
  // Each line must be refused, and the message must name the offending option or value, checked by
  // substring.
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.options);
    const std::string label = Joined(c.options);
    EXPECT_EQ(line.action, Action::kBadUsage) << label;
    EXPECT_NE(line.text.find(c.said), std::string::npos) << label << ": " << line.text;
  }
}

TEST(CommandLine, AnswersGoToTheirStreamWithTheirExitCode) {
  const struct {
    std::initializer_list<const char*> options;
    int code;
    bool printed;
    bool complained;
  } cases[] = {
      {{"--help"}, kExitDone, true, false},
      {{"--version"}, kExitDone, true, false},
      {{"--bogus"}, kExitBadUsage, false, true},
      {{"--scan"}, -1, false, false},  // left to the caller
      {{}, -1, false, false},
  };
  // A code of -1 means the line is left to the caller and nothing is printed; help and version
  // print to `out` with kExitDone, and bad usage writes only to `error`, starting with the program
  // name and pointing to --help.
  for (const auto& c : cases) {
    std::ostringstream out, error;
    EXPECT_EQ(AnswerCommandLine(Parse(c.options), out, error), c.code) << Joined(c.options);
    EXPECT_EQ(!out.str().empty(), c.printed) << Joined(c.options);
    EXPECT_EQ(!error.str().empty(), c.complained) << Joined(c.options);
    if (c.complained) {
      EXPECT_EQ(error.str().rfind("quillmoder：", 0), 0u) << error.str();
      EXPECT_NE(error.str().find("--help"), std::string::npos) << error.str();
    }
  }
}

TEST(CommandLine, HelpColumnsLineUp) {
  // Every option's text starts in the same column, Chinese taking two.
  const std::string help = Parse({"--help"}).text;
  std::istringstream lines(help);
  std::set<size_t> starts;
  for (std::string row; std::getline(lines, row);) {
    // Only rows starting with two spaces and a dash list an option.
    if (row.rfind("  -", 0) != 0) continue;
    // The option names end at the first double space after the leading indent, and the text starts
    // at the next non-space.
    const size_t names = row.find("  ", 2);
    const size_t text = row.find_first_not_of(' ', names);
    size_t columns = 0;
    for (size_t at = 0; at < text; ++at) {
      const unsigned char c = row[at];
      // Columns are counted from UTF-8 bytes: an ASCII byte is one column, a lead byte of a
      // multibyte character two, continuation bytes 0x80–0xBF none; "ab" followed by one
      // three-byte character counts 4.
      columns += c < 0x80 ? 1 : c >= 0xC0 ? 2 : 0;
    }
    starts.insert(columns);
  }
  // Every option row must put its text at the same column count.
  EXPECT_EQ(starts.size(), 1u) << help;
}

TEST(Display, WindowsOpenOnlyWithAScreenTheChosenPlatformCanUse) {
  const struct {
    const char* platform;
    const char* display;
    const char* wayland;
    bool available;
  } cases[] = {
      {"", "", "", false},
      {"", ":0", "", true},
      {"", "", "wayland-0", true},
      {"xcb", "", "wayland-0", false},
      {"xcb", ":1", "", true},
      {"wayland", ":1", "", false},
      {"wayland-egl", "", "w", true},
      {"offscreen", "", "", true},
      {"vnc:size=800x600", "", "", true},
  };
  // EnvironmentOverride saves the three variables and restores them when the test ends, so each
  // case can set any of them to empty.
  testing::EnvironmentOverride restore({"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
  for (const auto& c : cases) {
    restore.Set("QT_QPA_PLATFORM", c.platform);
    restore.Set("DISPLAY", c.display);
    restore.Set("WAYLAND_DISPLAY", c.wayland);
    // An empty platform needs DISPLAY or WAYLAND_DISPLAY, xcb needs DISPLAY, any wayland platform
    // needs WAYLAND_DISPLAY, offscreen and vnc need neither, and options after a colon do not
    // change the match.
    EXPECT_EQ(DisplayAvailable(), c.available)
        << c.platform << " / " << c.display << " / " << c.wayland;
  }
}

}  // namespace
}  // namespace qm
