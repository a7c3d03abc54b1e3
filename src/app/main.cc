// Quillmoder: a junk-file cleaner for a Wine-style prefix ($WINEPREFIX, else
// ~/.wine, or the folder given with --prefix). Without options it opens its
// windows; --scan and --clean run without a window (see --help).
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/display.h"
#include "app/headless_run.h"
#include "app/start_up.h"
#include "platform/platform.h"
#include "rules/rules_decoder.h"

namespace {

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

void PrintLine(FILE* stream, const QString& text) {
  std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

// The drives of the prefix to clean: the folder --prefix names, else
// $WINEPREFIX, else ~/.wine, as Platform::FromEnvironment reads them. False
// (with the reason printed) when the folder --prefix names holds no drive.
bool ReadDrives(const qm::CommandLine& line, qm::DriveMap* drives) {
  std::string prefix = line.prefix;
  const char* wine = std::getenv("WINEPREFIX");
  const char* home = std::getenv("HOME");
  if (prefix.empty() && wine && *wine) prefix = wine;
  if (prefix.empty() && home && *home) prefix = std::string(home) + "/.wine";
  *drives = prefix.empty() ? qm::DriveMap{} : qm::Platform::ReadDriveMap(prefix);
  if (drives->empty() && !line.prefix.empty()) {
    PrintLine(stderr, QCoreApplication::translate("CommandLine",
                                                  "quillmoder：%1 不是 Wine 前缀：其中没有 dosdevices 驱动器。")
                          .arg(QString::fromStdString(line.prefix)));
    return false;
  }
  return true;
}

int RunWindows(int argc, char** argv, const qm::CommandLine& line) {
  if (!qm::DisplayAvailable()) {
    PrintLine(stderr, qm::NoDisplayMessage());
    return qm::kExitError;
  }
  qm::HoldQtMessages(true);
  QApplication application(argc, argv);
  qm::HoldQtMessages(false);
  qm::DriveMap drives;
  if (!ReadDrives(line, &drives)) return qm::kExitError;
  std::unique_ptr<qm::Platform> platform = qm::Platform::FromDriveMap(drives);
  // The question before a clean names the host folder of drive C:.
  const auto c = drives.find('C');
  return qm::RunQuillmoder(*platform, qm::EmbeddedRulesBlob(),
                           c == drives.end() ? std::string() : c->second);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("quillmoder"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QM_VERSION));
  const qm::CommandLine first = qm::ParseCommandLine(ArgumentsOf(argc, argv));
  if (first.action == qm::CommandLine::Action::kWindow) return RunWindows(argc, argv, first);

  // Read again with the application in place, which the help text names.
  QCoreApplication application(argc, argv);
  const qm::CommandLine line = qm::ParseCommandLine(QCoreApplication::arguments());
  switch (line.action) {
    case qm::CommandLine::Action::kHelp:
    case qm::CommandLine::Action::kVersion:
      std::fputs(line.text.c_str(), stdout);
      return qm::kExitDone;
    case qm::CommandLine::Action::kBadUsage:
      PrintLine(stderr, QStringLiteral("quillmoder：") + QString::fromStdString(line.text));
      PrintLine(stderr, QCoreApplication::translate("CommandLine", "用法见 quillmoder --help。"));
      return qm::kExitBadUsage;
    default:
      break;
  }
  qm::DriveMap drives;
  if (!ReadDrives(line, &drives)) return qm::kExitError;
  std::unique_ptr<qm::Platform> platform = qm::Platform::FromDriveMap(drives);
  return qm::RunHeadless(line, *platform, qm::EmbeddedRulesBlob(), std::cout, std::cerr);
}
