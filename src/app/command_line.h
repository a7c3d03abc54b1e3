// The program's command line: what the user asked for, read with CLI11 the
// same way on every platform. Without options the program opens its windows;
// --scan and --clean run the same passes without a window, for scripts.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qm {

// The process's exit codes.
enum ExitCode : int {
  kExitDone = 0,
  kExitError = 1,
  kExitBadUsage = 2,
  kExitSomethingStayed = 3,  // a clean left items behind
};

struct CommandLine {
  enum class Action {
    kWindow,      // the windows, as without options
    kHelp,        // `text` is the help
    kVersion,     // `text` is the version line
    kScan,        // scan and print the rows
    kClean,       // scan, clean what the first ticks take, print the outcome
    kListPlaces,  // print the places found, one per line
    kRestore,     // put the registry backup `restoreFile` back into the place
    kBadUsage,    // `text` says what is wrong
  };

  Action action = Action::kWindow;
  bool json = false;  // print one JSON document instead of lines
  // The categories to scan, as the main window's boxes: by default the boxes
  // ticked at first (system junk and browser junk).
  std::array<int32_t, 4> categories{1, 0, 1, 0};
  // True when --category chose them; the main window then starts with these
  // boxes ticked instead of its own first ones.
  bool categoriesChosen = false;
  // --prefix, each time given: the folders whose drives to clean, in order.
  std::vector<std::string> prefixes;
  std::string restoreFile;  // --restore: a registry backup a clean wrote
  bool allPlaces = false;      // --all-places: every place found
  bool leftovers = false;      // --leftovers: the place of uninstalled games' and Wine's leftovers
  bool evenIfRunning = false;  // --even-if-running: clean a place where Wine runs too
  std::vector<std::string> keep;  // --keep: paths to add to the keep list, as given
  bool noSettings = false;     // --no-settings: neither read nor write the settings file
  // --start-search: the windows start the search at once, as if "开始搜寻"
  // were clicked on the place and categories chosen (the rescan as administrator).
  bool startSearch = false;
  std::string text;

  bool Headless() const { return action == Action::kScan || action == Action::kClean; }
};

// Reads `arguments` (UTF-8, the program name first). Never exits the process.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The options that start the windows' search at once on `categories` (at
// least one ticked): "--start-search --category system,browser". The place
// is the one the program finds by itself (Windows has one).
std::string SearchAgainOptions(const std::array<int32_t, 4>& categories);

// A complaint as the program prints it on standard error, led by its name.
std::string Complaint(const std::string& text);
// Prints what --help, --version or a bad command line asks for and returns the
// exit code; -1 for the other actions, which the caller runs.
int AnswerCommandLine(const CommandLine& line, std::ostream& out, std::ostream& error);

}  // namespace qm
