#include "app/headless_run.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <utility>
#include <vector>

#include "app/headless_view.h"
#include "app/search_start.h"
#include "app/translation.h"
#include "clean/clean_pass.h"
#include "rules/rules_decoder.h"
#include "scan/app_state.h"
#include "scan/scan_pass.h"

namespace qm {

namespace {

// A listed row: what the view shows joined with what the state knows of it.
struct Listed {
  HeadlessView::Row shown;
  int64_t bytes = 0;
  size_t items = 0;
  std::string place;  // its place's name; empty when the run has one place
  std::string hostPath;
  bool leftOut = false;
  bool kept = false;  // the keep list held it back: its reason says so, nothing stayed
};

// The view's rows are the state's shown rows, in the same order.
std::vector<Listed> ListedRows(const AppState& state, const HeadlessView& view,
                               const std::vector<ScanPlace>& places) {
  std::vector<Listed> listed;
  size_t next = 0;
  for (const ResultRow& row : state.ResultRows) {
    if (!row.Shown) continue;
    if (next == view.Rows().size()) break;
    const std::string place = row.Place < places.size() ? places[row.Place].Name : std::string();
    listed.push_back(
        {view.Rows()[next++], row.Bytes, row.ItemCount, place, row.HostPath, row.LeftOut, row.Kept});
  }
  return listed;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

QJsonObject RowObject(const Listed& row) {
  QJsonObject object{{"type", Q(row.shown.type)},
                     {"size", Q(row.shown.size)},
                     {"bytes", static_cast<qint64>(row.bytes)},
                     {"path", Q(row.shown.path)},
                     {"linuxPath", Q(row.hostPath)},
                     {"items", static_cast<qint64>(row.items)},
                     {"ticked", row.shown.ticked}};
  if (!row.place.empty()) object["place"] = UiText(row.place);
  if (!row.shown.reason.empty()) object["reason"] = Q(row.shown.reason);
  return object;
}

QJsonArray RowArray(const std::vector<Listed>& rows) {
  QJsonArray array;
  for (const Listed& row : rows) array.append(RowObject(row));
  return array;
}

void PrintJson(std::ostream& out, const QJsonObject& document) {
  out << QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}

// "type<TAB>bytes<TAB>path", after `lead` and the place when given, with the
// reason after it when there is one.
void PrintRow(std::ostream& out, const Listed& row, const QString& lead = {}) {
  if (!lead.isEmpty()) out << lead.toStdString() << '\t';
  if (!row.place.empty()) out << UiText(row.place).toStdString() << '\t';
  out << row.shown.type << '\t' << row.bytes << '\t' << row.shown.path;
  if (!row.shown.reason.empty()) out << '\t' << row.shown.reason;
  out << '\n';
}

void PrintScan(std::ostream& out, bool json, const std::vector<Listed>& rows, int64_t total,
               const std::string& status) {
  size_t items = 0;
  for (const Listed& row : rows) items += row.items;
  if (json) {
    PrintJson(out, {{"rows", RowArray(rows)},
                    {"total", QJsonObject{{"bytes", static_cast<qint64>(total)},
                                          {"items", static_cast<qint64>(items)}}},
                    {"status", Q(status)}});
    return;
  }
  for (const Listed& row : rows) PrintRow(out, row);
  out << QCoreApplication::translate("CommandLine", "总计").toStdString() << '\t' << total << '\n';
}

// The rows a clean took that are no longer listed afterwards: the ticked rows
// before it, less those still listed with a reason.
std::vector<Listed> RowsThatWent(const std::vector<Listed>& before,
                                 const std::vector<Listed>& stayed) {
  std::map<std::pair<std::string, std::string>, int> left;
  for (const Listed& row : stayed) ++left[{row.shown.type, row.hostPath}];
  std::vector<Listed> went;
  for (const Listed& row : before) {
    if (!row.shown.ticked || row.leftOut) continue;
    int& count = left[{row.shown.type, row.hostPath}];
    if (count > 0) {
      --count;
    } else {
      went.push_back(row);
    }
  }
  return went;
}

// What a clean did: the rows that went, those that stayed (with their
// reasons), and those it left alone: not ticked at first, or in a place left out.
struct CleanOutcome {
  std::vector<Listed> went;
  std::vector<Listed> stayed;
  std::vector<Listed> skipped;
};

void PrintClean(std::ostream& out, bool json, const CleanOutcome& outcome,
                const std::vector<std::string>& leftOut, const std::string& status) {
  if (json) {
    QJsonArray places;
    for (const std::string& place : leftOut) places.append(UiText(place));
    PrintJson(out, {{"cleaned", RowArray(outcome.went)},
                    {"stayed", RowArray(outcome.stayed)},
                    {"skipped", RowArray(outcome.skipped)},
                    {"leftOut", places},
                    {"status", Q(status)}});
    return;
  }
  const struct {
    const std::vector<Listed>& rows;
    QString word;
  } groups[] = {
      {outcome.went, QCoreApplication::translate("CommandLine", "已清理")},
      {outcome.stayed, QCoreApplication::translate("CommandLine", "未清理")},
      {outcome.skipped, QCoreApplication::translate("CommandLine", "未勾选")},
  };
  for (const auto& group : groups) {
    for (const Listed& row : group.rows) PrintRow(out, row, group.word);
  }
  out << status << '\n';
}

// The places where Wine runs, by index, which a clean leaves out unless
// told otherwise; each one said on `error`.
std::vector<size_t> PlacesToLeaveOut(const CommandLine& line, const HeadlessRun& run,
                                     std::ostream& error) {
  std::vector<size_t> running;
  for (size_t i = 0; i < run.places.size(); ++i) {
    const ScanPlace& place = run.places[i];
    if (place.HostPath.empty() || !run.wineRunning(place.HostPath)) continue;
    const QString name = UiText(place.Name.empty() ? place.HostPath : place.Name);
    if (line.evenIfRunning) {
      error << QCoreApplication::translate("CommandLine", "Wine 正在“%1”中运行：照样清理。")
                   .arg(name)
                   .toStdString()
            << '\n';
      continue;
    }
    error << QCoreApplication::translate(
                 "CommandLine",
                 "Wine 正在“%1”中运行：这个位置没有清理。关掉其中的程序后再试，或加上 --even-if-running。")
                 .arg(name)
                 .toStdString()
          << '\n';
    running.push_back(i);
  }
  return running;
}

}  // namespace

int RunHeadless(const CommandLine& line, const HeadlessRun& run, const std::string& rulesBlob,
                std::ostream& out, std::ostream& error) {
  AppState state;
  state.RulesKey = EmbeddedRulesKey();
  state.CategoryFlags = line.categories;
  state.KeepList = run.keepList;
  state.UntickedRules = run.untickedRules;
  HeadlessView view;

  ScanPlaces(state, run.places, view, rulesBlob);
  for (const std::string& message : view.Errors()) error << message << '\n';
  if (!view.Errors().empty()) return kExitError;
  const std::vector<Listed> found = ListedRows(state, view, run.places);
  if (line.action == CommandLine::Action::kScan) {
    PrintScan(out, line.json, found, state.ScanTotalBytes, view.Status());
    return kExitDone;
  }

  const std::vector<size_t> leftOut = PlacesToLeaveOut(line, run, error);
  LeaveOutPlaces(state, leftOut);
  const std::vector<Listed> taken = ListedRows(state, view, run.places);  // the places left out marked
  CleanPass(state, run.places, view);
  CleanOutcome outcome;
  for (const Listed& row : ListedRows(state, view, run.places)) {
    if (!row.shown.reason.empty() && !row.kept) outcome.stayed.push_back(row);
  }
  outcome.went = RowsThatWent(taken, outcome.stayed);
  for (const Listed& row : taken) {
    if (!row.shown.ticked || row.leftOut) outcome.skipped.push_back(row);
  }
  std::vector<std::string> leftOutNames;
  for (size_t place : leftOut) {
    leftOutNames.push_back(run.places[place].Name.empty() ? run.places[place].HostPath
                                                          : run.places[place].Name);
  }
  PrintClean(out, line.json, outcome, leftOutNames, view.Status());
  return outcome.stayed.empty() && leftOut.empty() ? kExitDone : kExitSomethingStayed;
}

int RunHeadless(const CommandLine& line, Platform& platform, const std::string& rulesBlob,
                std::ostream& out, std::ostream& error) {
  const HeadlessRun run{.places = {{.Platform = &platform, .SystemInfo = ReadSystemInfo(platform)}}};
  return RunHeadless(line, run, rulesBlob, out, error);
}

}  // namespace qm
