#include "app/headless_run.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "app/headless_view.h"
#include "app/search_start.h"
#include "app/texts.h"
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
  // The keep list held it back, or the system refused to list its folder:
  // its reason says so, nothing stayed.
  bool kept = false;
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
        {view.Rows()[next++], row.Bytes, row.ItemCount, place, row.HostPath, row.LeftOut,
         row.Kept || row.NeedsAdmin});
  }
  return listed;
}

// A JSON value, written as one document with four-space indents and the
// members of each object in name order.
struct Json {
  enum Kind { kScalar, kArray, kObject } kind = kScalar;
  std::string scalar = {};                   // a number, true or false, or a quoted text
  std::vector<Json> items = {};              // kArray
  std::map<std::string, Json> members = {};  // kObject
};

Json Text(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          quoted += escaped;
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  return {.scalar = quoted + "\""};
}
Json Number(int64_t value) { return {.scalar = std::to_string(value)}; }
Json Bool(bool value) { return {.scalar = value ? "true" : "false"}; }
Json Object(std::map<std::string, Json> members) { return {.kind = Json::kObject, .members = std::move(members)}; }

void WriteJson(std::ostream& out, const Json& value, int depth) {
  const std::string inner(4 * (depth + 1), ' ');
  const std::string outer(4 * depth, ' ');
  if (value.kind == Json::kScalar) {
    out << value.scalar;
  } else if (value.kind == Json::kArray) {
    out << "[\n";
    for (size_t i = 0; i < value.items.size(); ++i) {
      out << inner;
      WriteJson(out, value.items[i], depth + 1);
      out << (i + 1 < value.items.size() ? ",\n" : "\n");
    }
    out << outer << ']';
  } else {
    out << "{\n";
    size_t left = value.members.size();
    for (const auto& [name, member] : value.members) {
      out << inner << Text(name).scalar << ": ";
      WriteJson(out, member, depth + 1);
      out << (--left > 0 ? ",\n" : "\n");
    }
    out << outer << '}';
  }
}

Json RowObject(const Listed& row) {
  Json object = Object({{"type", Text(row.shown.type)},
                        {"size", Text(row.shown.size)},
                        {"bytes", Number(row.bytes)},
                        {"path", Text(row.shown.path)},
                        {"linuxPath", Text(row.hostPath)},
                        {"items", Number(static_cast<int64_t>(row.items))},
                        {"ticked", Bool(row.shown.ticked)}});
  if (!row.place.empty()) object.members["place"] = Text(Shown(row.place));
  if (!row.shown.reason.empty()) object.members["reason"] = Text(row.shown.reason);
  return object;
}

Json RowArray(const std::vector<Listed>& rows) {
  Json array{.kind = Json::kArray};
  for (const Listed& row : rows) array.items.push_back(RowObject(row));
  return array;
}

void PrintJson(std::ostream& out, const Json& document) {
  WriteJson(out, document, 0);
  out << '\n';
}

// "type<TAB>bytes<TAB>path", after `lead` and the place when given, with the
// reason after it when there is one.
void PrintRow(std::ostream& out, const Listed& row, const std::string& lead = {}) {
  if (!lead.empty()) out << lead << '\t';
  if (!row.place.empty()) out << Shown(row.place) << '\t';
  out << row.shown.type << '\t' << row.bytes << '\t' << row.shown.path;
  if (!row.shown.reason.empty()) out << '\t' << row.shown.reason;
  out << '\n';
}

void PrintScan(std::ostream& out, bool json, const std::vector<Listed>& rows, int64_t total,
               const std::string& status) {
  size_t items = 0;
  for (const Listed& row : rows) items += row.items;
  if (json) {
    PrintJson(out, Object({{"rows", RowArray(rows)},
                           {"total", Object({{"bytes", Number(total)},
                                             {"items", Number(static_cast<int64_t>(items))}})},
                           {"status", Text(status)}}));
    return;
  }
  for (const Listed& row : rows) PrintRow(out, row);
  out << Translate("CommandLine", "总计") << '\t' << total << '\n';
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
    Json places{.kind = Json::kArray};
    for (const std::string& place : leftOut) places.items.push_back(Text(Shown(place)));
    PrintJson(out, Object({{"cleaned", RowArray(outcome.went)},
                           {"stayed", RowArray(outcome.stayed)},
                           {"skipped", RowArray(outcome.skipped)},
                           {"leftOut", places},
                           {"status", Text(status)}}));
    return;
  }
  const struct {
    const std::vector<Listed>& rows;
    std::string word;
  } groups[] = {
      {outcome.went, Translate("CommandLine", "已清理")},
      {outcome.stayed, Translate("CommandLine", "未清理")},
      {outcome.skipped, Translate("CommandLine", "未勾选")},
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
    const std::string name = Shown(place.Name.empty() ? place.HostPath : place.Name);
    if (line.evenIfRunning) {
      error << WithValues(Translate("CommandLine", "Wine 正在“%1”中运行：照样清理。"), name) << '\n';
      continue;
    }
    error << WithValues(Translate("CommandLine",
                                  "Wine 正在“%1”中运行：这个位置没有清理。关掉其中的程序后再试，或加上 --even-if-running。"),
                        name)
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
