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
};

// The view's rows are the state's shown rows, in the same order.
std::vector<Listed> ListedRows(const AppState& state, const HeadlessView& view) {
  std::vector<Listed> listed;
  size_t next = 0;
  for (const ResultRow& row : state.ResultRows) {
    if (!row.Shown) continue;
    if (next == view.Rows().size()) break;
    listed.push_back({view.Rows()[next++], row.Bytes, row.ItemCount});
  }
  return listed;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

QJsonObject RowObject(const Listed& row) {
  QJsonObject object{{"type", Q(row.shown.type)},
                     {"size", Q(row.shown.size)},
                     {"bytes", static_cast<qint64>(row.bytes)},
                     {"path", Q(row.shown.path)},
                     {"items", static_cast<qint64>(row.items)},
                     {"ticked", row.shown.ticked}};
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

// "type<TAB>bytes<TAB>path", with `lead` and `tail` fields around it when given.
void PrintRow(std::ostream& out, const Listed& row, const QString& lead = {}) {
  if (!lead.isEmpty()) out << lead.toStdString() << '\t';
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
  for (const Listed& row : stayed) ++left[{row.shown.type, row.shown.path}];
  std::vector<Listed> went;
  for (const Listed& row : before) {
    if (!row.shown.ticked) continue;
    int& count = left[{row.shown.type, row.shown.path}];
    if (count > 0) {
      --count;
    } else {
      went.push_back(row);
    }
  }
  return went;
}

// What a clean did: the rows that went, those that stayed (with their
// reasons), and those it left alone because they were not ticked at first.
struct CleanOutcome {
  std::vector<Listed> went;
  std::vector<Listed> stayed;
  std::vector<Listed> skipped;
};

void PrintClean(std::ostream& out, bool json, const CleanOutcome& outcome,
                const std::string& status) {
  if (json) {
    PrintJson(out, {{"cleaned", RowArray(outcome.went)},
                    {"stayed", RowArray(outcome.stayed)},
                    {"skipped", RowArray(outcome.skipped)},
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

}  // namespace

int RunHeadless(const CommandLine& line, Platform& platform, const std::string& rulesBlob,
                std::ostream& out, std::ostream& error) {
  AppState state;
  state.RulesKey = EmbeddedRulesKey();
  state.SystemInfo = ReadSystemInfo(platform);
  state.CategoryFlags = line.categories;
  HeadlessView view;

  ScanPass(state, platform, view, rulesBlob);
  for (const std::string& message : view.Errors()) error << message << '\n';
  if (!view.Errors().empty()) return kExitError;
  const std::vector<Listed> found = ListedRows(state, view);
  if (line.action == CommandLine::Action::kScan) {
    PrintScan(out, line.json, found, state.ScanTotalBytes, view.Status());
    return kExitDone;
  }

  CleanPass(state, platform, view);
  CleanOutcome outcome;
  for (const Listed& row : ListedRows(state, view)) {
    if (!row.shown.reason.empty()) outcome.stayed.push_back(row);
  }
  outcome.went = RowsThatWent(found, outcome.stayed);
  for (const Listed& row : found) {
    if (!row.shown.ticked) outcome.skipped.push_back(row);
  }
  PrintClean(out, line.json, outcome, view.Status());
  return outcome.stayed.empty() ? kExitDone : kExitSomethingStayed;
}

}  // namespace qm
