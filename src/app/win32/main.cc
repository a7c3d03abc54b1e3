// Quillmoder for Windows: a junk-file cleaner for this machine's own drives.
// It opens its first window, where the user ticks the junk categories, then
// the results window, where the junk found is listed and cleaned; --scan and
// --clean do the same without a window, for scripts (see --help).
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/texts.h"
#include "app/win32/main_window.h"
#include "app/win32/results_window.h"
#include "app/win32/window_setup.h"
#include "clean/registry_restore.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "rules/rules_decoder.h"
#include "scan/app_state.h"

namespace {

// The arguments as UTF-8, the program's name first.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {"quillmoder"};
  for (int i = 0; i < count; ++i) {
    std::string argument;
    qm::text::Narrow(wide[i], wcslen(wide[i]), &argument);
    arguments.push_back(argument);
  }
  LocalFree(wide);
  return arguments;
}

// A windows program starts without a console. What it prints goes where its
// standard handles lead (a file, a pipe), and else to the console of the
// program that started it (cmd, PowerShell), when there is one.
void ReachParentConsole() {
  const bool outLeads = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
  const bool errorLeads = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
  if ((outLeads && errorLeads) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  SetConsoleOutputCP(CP_UTF8);
  if (!outLeads) std::freopen("CONOUT$", "w", stdout);
  if (!errorLeads) std::freopen("CONOUT$", "w", stderr);
}

// Whether the command line chooses Linux places or the Linux program's keep
// list: the Windows program cleans this machine's own drives and registry.
bool LinuxOnly(const qm::CommandLine& line) {
  return !line.prefixes.empty() || line.allPlaces || !line.keep.empty() ||
         line.action == qm::CommandLine::Action::kListPlaces;
}

// Puts a registry backup back into this machine's registry; prints what
// became of it.
int Restore(const qm::CommandLine& line, qm::Platform& platform) {
  const qm::RegStatus status = qm::RestoreRegistryBackup(platform, line.restoreFile);
  if (status != qm::RegStatus::kOk) {
    std::cerr << qm::Complaint(qm::Shown(qm::RegStatusText(status) + "：" + line.restoreFile)) << '\n';
    return qm::kExitError;
  }
  std::cout << qm::Shown("已恢复注册表备份：" + line.restoreFile) << '\n';
  return qm::kExitDone;
}

// The runs without a window, and the answers to --help, --version and a bad
// command line.
int RunCommandLine(const qm::CommandLine& line) {
  ReachParentConsole();
  if (const int code = qm::AnswerCommandLine(line, std::cout, std::cerr); code >= 0) return code;
  if (LinuxOnly(line)) {
    std::cerr << qm::Complaint(qm::Translate("CommandLine",
                                             "--prefix、--all-places、--keep 和 --list-places 只用于 Linux 版。"))
              << '\n';
    return qm::kExitBadUsage;
  }
  const std::unique_ptr<qm::Platform> platform = qm::Platform::FromEnvironment();
  if (line.action == qm::CommandLine::Action::kRestore) return Restore(line, *platform);
  const int code = qm::RunHeadless(line, *platform, qm::EmbeddedRulesBlob(), std::cout, std::cerr);
  if (line.action == qm::CommandLine::Action::kClean) qm::win32::UpdateRecycleBinIcon();
  std::cout.flush();
  return code;
}

int RunWindows(const qm::CommandLine& line) {
  const INITCOMMONCONTROLSEX controls = {
      sizeof(INITCOMMONCONTROLSEX),
      ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  // Declared before the windows, so that it is released after them: by then
  // the results window has stopped its worker and waited for it.
  qm::AppState state;
  state.RulesKey = qm::EmbeddedRulesKey();
  const std::unique_ptr<qm::Platform> platform = qm::Platform::FromEnvironment();
  std::unique_ptr<qm::win32::ResultsWindow> results;
  {
    qm::win32::MainWindow mainWindow(state, *platform, qm::EmbeddedRulesBlob());
    if (line.categoriesChosen) mainWindow.TickCategories(line.categories);
    // As if "开始搜寻" were clicked once the loop runs (the rescan as administrator).
    if (line.startSearch) {
      PostMessageW(mainWindow.Window(), WM_COMMAND,
                   MAKEWPARAM(GetDlgCtrlID(mainWindow.StartButton()), BN_CLICKED),
                   reinterpret_cast<LPARAM>(mainWindow.StartButton()));
    }
    results = mainWindow.Run();
  }
  if (results) results->Run();
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // First of all: a drive without a disk fails its call instead of raising
  // the system's "no disk" box.
  SetErrorMode(SEM_FAILCRITICALERRORS);
  const qm::CommandLine line = qm::ParseCommandLine(Arguments());
  if (line.action == qm::CommandLine::Action::kWindow && !LinuxOnly(line)) return RunWindows(line);
  return RunCommandLine(line);
}
