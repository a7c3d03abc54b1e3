// Quillmoder: a junk-file cleaner for the Windows worlds of a Linux user: Wine
// prefixes ($WINEPREFIX, ~/.wine, those of Steam, Lutris, Bottles and others)
// and mounted Windows partitions. Without options it opens its windows, where
// the user chooses the place; --scan and --clean run without a window on the
// folder --prefix names, else $WINEPREFIX, else ~/.wine (see --help).
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/place_choice.h"
#include "app/qt/display.h"
#include "app/qt/start_up.h"
#include "app/translation.h"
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

// A complaint on standard error, led by the program's name.
void Complain(const QString& text) {
  PrintLine(stderr, QCoreApplication::translate("CommandLine", "quillmoder：%1").arg(text));
}

// The place the runs without a window clean: the folder --prefix names, else
// $WINEPREFIX, else ~/.wine; read as a place, so that its own user's profile
// is the one cleaned. False (with the reason printed) when the folder --prefix
// names is no place; any other folder that is none leaves no drive to clean.
bool ReadPlace(const qm::CommandLine& line, qm::Place* place) {
  const qm::PlaceSources sources = qm::PlaceSources::FromSystem();
  std::string folder = line.prefix;
  if (folder.empty()) folder = sources.winePrefix;
  if (folder.empty() && !sources.home.empty()) folder = sources.home + "/.wine";
  if (qm::PlaceAt(folder, sources, place)) return true;
  if (line.prefix.empty()) return true;
  Complain(qm::UiText(qm::NotAPlaceText(line.prefix)));
  return false;
}

// Prints the places found, the one --prefix names first.
int ListPlaces(const qm::CommandLine& line) {
  qm::PlaceChoice places;
  std::string message;
  if (!qm::FindPlaces(line.prefix, &places, &message)) {
    Complain(qm::UiText(message));
    return qm::kExitError;
  }
  std::fputs(qm::PlaceList(places.places).c_str(), stdout);
  return qm::kExitDone;
}

int RunWindows(int argc, char** argv, const qm::CommandLine& line) {
  if (!qm::DisplayAvailable()) {
    PrintLine(stderr, qm::NoDisplayMessage());
    return qm::kExitError;
  }
  qm::HoldQtMessages(true);
  QApplication application(argc, argv);
  qm::HoldQtMessages(false);
  qm::InstallTranslations();
  qm::PlaceChoice places;
  std::string message;
  if (!qm::FindPlaces(line.prefix, &places, &message)) {
    Complain(qm::UiText(message));
    return qm::kExitError;
  }
  return qm::RunQuillmoder(std::move(places), qm::EmbeddedRulesBlob(),
                           line.categoriesChosen ? std::optional(line.categories) : std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("quillmoder"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QM_VERSION));
  // Without them the program still works, in Chinese.
  qm::LoadTranslations();
  const qm::CommandLine first = qm::ParseCommandLine(ArgumentsOf(argc, argv));
  if (first.action == qm::CommandLine::Action::kWindow) return RunWindows(argc, argv, first);

  // Read again with the application in place, which the help text names.
  QCoreApplication application(argc, argv);
  qm::InstallTranslations();
  const qm::CommandLine line = qm::ParseCommandLine(QCoreApplication::arguments());
  switch (line.action) {
    case qm::CommandLine::Action::kHelp:
    case qm::CommandLine::Action::kVersion:
      std::fputs(line.text.c_str(), stdout);
      return qm::kExitDone;
    case qm::CommandLine::Action::kBadUsage:
      Complain(QString::fromStdString(line.text));
      PrintLine(stderr, QCoreApplication::translate("CommandLine", "用法见 quillmoder --help。"));
      return qm::kExitBadUsage;
    case qm::CommandLine::Action::kListPlaces:
      return ListPlaces(line);
    default:
      break;
  }
  qm::Place place;
  if (!ReadPlace(line, &place)) return qm::kExitError;
  std::unique_ptr<qm::Platform> platform = qm::Platform::FromPlace(place);
  return qm::RunHeadless(line, *platform, qm::EmbeddedRulesBlob(), std::cout, std::cerr);
}
