// Quillmoder: a junk-file cleaner for the Windows worlds of a Linux user: Wine
// prefixes ($WINEPREFIX, ~/.wine, those of Steam, Lutris, Bottles and others)
// and mounted Windows partitions. Without options it opens its windows, where
// the user chooses the place; --scan and --clean run without a window on the
// folder --prefix names, else $WINEPREFIX, else ~/.wine (see --help).
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/place_choice.h"
#include "app/qt/display.h"
#include "app/qt/start_up.h"
#include "app/settings.h"
#include "app/translation.h"
#include "clean/registry_restore.h"
#include "platform/config_files.h"
#include "platform/platform.h"
#include "rules/rules_decoder.h"
#include "scan/registry_scanner.h"

namespace {

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]).toStdString());
  return arguments;
}

void PrintLine(FILE* stream, const QString& text) {
  std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

// A complaint on standard error, led by the program's name.
void Complain(const QString& text) { PrintLine(stderr, QString::fromStdString(qm::Complaint(text.toStdString()))); }

// True when the text names the leftovers place, in Chinese or in the
// interface language: the command line may name it instead of a folder.
bool IsLeftoversName(const std::string& text) {
  return text == qm::kLeftoversPlaceName || qm::UiText(qm::kLeftoversPlaceName).toStdString() == text;
}

// The places the runs without a window clean: every place found with
// --all-places, else the folders --prefix names, else $WINEPREFIX, else
// ~/.wine; each read as a place, so that its own user's profile is the one
// cleaned. False (with the reason printed) when a folder --prefix or
// $WINEPREFIX names is no place; a missing ~/.wine leaves no drive to clean.
bool ReadPlaces(const qm::CommandLine& line, std::vector<qm::Place>* places) {
  const qm::PlaceSources sources = qm::PlaceSources::FromSystem();
  if (line.leftovers) {
    qm::Place place;
    if (!qm::LeftoversPlace(sources, &place)) place = {qm::PlaceKind::kLeftovers, qm::kLeftoversPlaceName, sources.home};
    places->push_back(std::move(place));
    return true;
  }
  if (line.allPlaces) {
    *places = qm::DiscoverPlaces(sources);
    return true;
  }
  for (const std::string& folder : line.prefixes) {
    qm::Place place;
    if (IsLeftoversName(folder) && qm::LeftoversPlace(sources, &place)) {
      places->push_back(std::move(place));
      continue;
    }
    if (!qm::PlaceAt(folder, sources, &place)) {
      Complain(qm::UiText(qm::NotAPlaceText(folder)));
      return false;
    }
    places->push_back(std::move(place));
  }
  if (!places->empty()) return true;
  std::string folder = sources.winePrefix;
  if (folder.empty() && !sources.home.empty()) folder = sources.home + "/.wine";
  qm::Place place;
  if (!qm::PlaceAt(folder, sources, &place)) {
    // $WINEPREFIX names a place as --prefix does, and is refused alike.
    if (!sources.winePrefix.empty()) {
      Complain(qm::UiText(qm::NotAPlaceText(folder)));
      return false;
    }
    place = {};
  }
  places->push_back(std::move(place));
  return true;
}

// Puts a registry backup back into the place, with the same running-Wine
// check as a clean; prints what became of it.
int Restore(const qm::CommandLine& line, const qm::Place& place) {
  const std::unique_ptr<qm::Platform> platform = qm::Platform::FromPlace(place);
  const qm::RegStatus status = qm::RestoreRegistryBackup(*platform, line.restoreFile);
  if (status != qm::RegStatus::kOk) {
    Complain(qm::UiText(qm::RegStatusText(status) + "：" + line.restoreFile));
    return qm::kExitError;
  }
  PrintLine(stdout, qm::UiText("已恢复注册表备份：" + line.restoreFile));
  return qm::kExitDone;
}

// A path as the keep list holds it: absolute, and through no link where it
// exists; a registry key with its root written out.
std::string KeptPath(const std::string& path) {
  if (qm::IsRegistryPath(path)) return qm::RegKeyPath(path);
  const QFileInfo info(QString::fromLocal8Bit(path.c_str()));
  const QString canonical = info.canonicalFilePath();
  return (canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical).toStdString();
}

// The remembered choices of this run and their file: read unless
// --no-settings (`notice` says when the file was broken or unreadable), with
// the paths --keep gives added and written back.
qm::SettingsStore RunSettings(const qm::CommandLine& line, std::string* notice) {
  qm::SettingsStore store;
  store.path = line.noSettings ? std::string() : qm::SettingsFilePath();
  if (!store.path.empty()) {
    qm::SettingsRead read = qm::ReadSettings(store.path);
    store.settings = std::move(read.settings);
    *notice = std::move(read.notice);
  }
  bool added = false;
  for (const std::string& kept : line.keep) added = qm::AddOnce(&store.settings.keep, KeptPath(kept)) || added;
  if (added && !store.Save()) {
    Complain(QCoreApplication::translate("CommandLine", "无法写入设置文件“%1”。").arg(QString::fromStdString(store.path)));
  }
  return store;
}

// Prints the places found, the one --prefix names first. The paths --keep
// gives are added to the keep list here too.
int ListPlaces(const qm::CommandLine& line) {
  std::string notice;
  RunSettings(line, &notice);
  if (!notice.empty()) Complain(qm::UiText(notice));
  qm::PlaceChoice places;
  std::string message;
  if (!qm::FindPlaces(line.prefixes.empty() ? std::string() : line.prefixes.front(), &places,
                      &message)) {
    Complain(qm::UiText(message));
    return qm::kExitError;
  }
  // The names in the interface language: "Steam: Portal 2" in English.
  for (qm::Place& place : places.places) place.name = qm::UiText(place.name).toStdString();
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
  const std::string first = line.prefixes.empty() ? std::string() : line.prefixes.front();
  const bool leftovers = line.leftovers || IsLeftoversName(first);
  if (line.prefixes.size() > 1) {
    // The places named, and no others: "全部位置" is then what the user named,
    // as --scan with the same --prefix options takes.
    if (!ReadPlaces(line, &places.places)) return qm::kExitError;
    places.sources = qm::PlaceSources::FromSystem();
    places.named = places.places.size();
  } else if (!qm::FindPlaces(leftovers ? std::string() : first, &places, &message)) {
    Complain(qm::UiText(message));
    return qm::kExitError;
  }
  qm::Place leftoversPlace;
  if (leftovers && places.named <= 1 && qm::LeftoversPlace(places.sources, &leftoversPlace)) {
    qm::PutFirst(leftoversPlace, &places.places);
    places.named = 1;
  }
  std::string notice;
  qm::SettingsStore settings = RunSettings(line, &notice);
  if (!notice.empty()) {
    QMessageBox::information(nullptr, QStringLiteral("Quillmoder"), qm::UiText(notice));
  }
  return qm::RunQuillmoder(std::move(places), qm::EmbeddedRulesBlob(),
                           line.categoriesChosen ? std::optional(line.categories) : std::nullopt,
                           &settings, line.startSearch);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("quillmoder"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QM_VERSION));
  // Without them the program still works, in Chinese.
  qm::LoadTranslations();
  const qm::CommandLine line = qm::ParseCommandLine(ArgumentsOf(argc, argv));
  if (line.action == qm::CommandLine::Action::kWindow) return RunWindows(argc, argv, line);

  QCoreApplication application(argc, argv);
  qm::InstallTranslations();
  if (const int code = qm::AnswerCommandLine(line, std::cout, std::cerr); code >= 0) return code;
  if (line.action == qm::CommandLine::Action::kListPlaces) return ListPlaces(line);
  std::vector<qm::Place> places;
  if (!ReadPlaces(line, &places)) return qm::kExitError;
  if (line.action == qm::CommandLine::Action::kRestore) return Restore(line, places.front());
  std::string notice;
  const qm::Settings settings = RunSettings(line, &notice).settings;
  if (!notice.empty()) Complain(qm::UiText(notice));
  qm::CommandLine run = line;
  if (!line.categoriesChosen && settings.categoriesSaved) run.categories = settings.categories;
  const qm::OpenedPlaces opened(places);
  return qm::RunHeadless(run,
                         {.places = opened.List(),
                          .keepList = settings.keep,
                          .untickedRules = settings.unticked},
                         qm::EmbeddedRulesBlob(), std::cout, std::cerr);
}
