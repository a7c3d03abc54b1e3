#include "scan/registry_scanner.h"

#include <algorithm>
#include <unordered_set>

#include "platform/names.h"
#include "platform/text.h"
#include "scan/registry_refs.h"
#include "scan/sizes.h"

namespace qm {
namespace {

enum class RegMatch { kValues, kKeys, kSelf, kValuesGone, kNamesGone, kKeysGone };

struct RegMatchRule {
  RegMatch kind;
  std::string pattern;   // before the token
  std::string argument;  // after it (the value names of <RKEYGONE>)
};

// "<RVAL>" is found inside "<RVALGONE>" and "<RKEY>" inside "<RKEYGONE>": the
// longer tokens are looked for first.
bool ParseRegMatch(const std::string& rule, RegMatchRule* match) {
  static const struct {
    const char* token;
    RegMatch kind;
  } kTokens[] = {
      {"<RVALGONE>", RegMatch::kValuesGone}, {"<RNAMEGONE>", RegMatch::kNamesGone},
      {"<RKEYGONE>", RegMatch::kKeysGone},   {"<RVAL>", RegMatch::kValues},
      {"<RKEY>", RegMatch::kKeys},           {"<RSELF>", RegMatch::kSelf},
  };
  for (const auto& token : kTokens) {
    const size_t at = rule.find(token.token);
    if (at == std::string::npos) continue;
    *match = {token.kind, rule.substr(0, at), rule.substr(at + std::string(token.token).size())};
    return true;
  }
  return false;  // a piece without a registry token takes nothing
}

const RegEnvironment& Environment(ScanContext& scan, Registry& registry) {
  if (!scan.registryEnvironmentRead) {
    scan.registryEnvironment = ReadRegEnvironment(registry, scan.state.SystemInfo);
    scan.registryEnvironmentRead = true;
  }
  return scan.registryEnvironment;
}

// The subkey goes when the first group of value names with a value that is
// not empty has every such value pointing to what is gone.
bool KeyIsBroken(ScanContext& scan, Registry& registry, const std::string& key,
                 const std::string& groups) {
  const RegEnvironment& environment = Environment(scan, registry);
  for (const std::string& group : text::Split(groups, ";")) {
    bool seen = false;
    for (const std::string& name : text::Split(group, ",")) {
      if (name.empty()) continue;
      RegValue value;
      std::string data;
      if (registry.ReadValue(key, name == "@" ? "" : name, &value) != RegStatus::kOk) continue;
      if (!RegValueText(value, &data)) return false;  // not a text: in doubt
      if (data.find_first_not_of(" \t") == std::string::npos) continue;
      seen = true;
      if (CommandState(scan.platform, scan.state.SystemInfo, environment, data) != RefState::kMissing) {
        return false;
      }
    }
    if (seen) return true;
  }
  return false;
}

RegEntry WholeKey(const std::string& key) {
  RegEntry entry;
  entry.key = key;
  return entry;
}

// The entries one match rule takes from `key`. A failure other than a
// missing key is returned for the row to show.
RegStatus Collect(ScanContext& scan, Registry& registry, const std::string& key,
                  const RegMatchRule& match, std::vector<RegEntry>* entries) {
  switch (match.kind) {
    case RegMatch::kSelf: {
      std::vector<std::string> names;
      const RegStatus status = registry.Subkeys(key, &names);
      if (status == RegStatus::kOk) entries->push_back(WholeKey(key));
      return status;
    }
    case RegMatch::kKeys:
    case RegMatch::kKeysGone: {
      std::vector<std::string> names;
      const RegStatus status = registry.Subkeys(key, &names);
      if (status != RegStatus::kOk) return status;
      for (const std::string& name : names) {
        if (!names::MatchesWildcard(match.pattern, name)) continue;
        const std::string subkey = key + "\\" + name;
        if (match.kind == RegMatch::kKeysGone && !KeyIsBroken(scan, registry, subkey, match.argument)) {
          continue;
        }
        entries->push_back(WholeKey(subkey));
      }
      return RegStatus::kOk;
    }
    case RegMatch::kValues:
    case RegMatch::kValuesGone:
    case RegMatch::kNamesGone: {
      std::vector<RegValue> values;
      const RegStatus status = registry.Values(key, &values);
      if (status != RegStatus::kOk) return status;
      for (const RegValue& value : values) {
        if (!names::MatchesWildcard(match.pattern, value.name)) continue;
        if (match.kind == RegMatch::kValuesGone) {
          std::string data;
          if (!RegValueText(value, &data) ||
              CommandState(scan.platform, scan.state.SystemInfo, Environment(scan, registry), data) !=
                  RefState::kMissing) {
            continue;
          }
        }
        if (match.kind == RegMatch::kNamesGone &&
            NamedPathState(scan.platform, scan.state.SystemInfo, value.name) != RefState::kMissing) {
          continue;
        }
        entries->push_back({.key = key, .wholeKey = false, .value = value.name});
      }
      return RegStatus::kOk;
    }
  }
  return RegStatus::kOk;
}

// Each entry once, and nothing inside a key tree taken before it. Keys and
// value names are compared ignoring case, through sets of their folded forms,
// so that a key of thousands of values costs no more than a pass over them.
std::vector<RegEntry> Distinct(const std::vector<RegEntry>& entries) {
  std::vector<RegEntry> unique;
  std::unordered_set<std::string> keys, values;
  for (const RegEntry& entry : entries) {
    const std::string key = text::UpperAscii(entry.key);
    bool covered = keys.count(key) > 0;
    for (size_t at = key.find('\\'); !covered && at != std::string::npos; at = key.find('\\', at + 1)) {
      covered = keys.count(key.substr(0, at)) > 0;
    }
    std::string value;
    if (!entry.wholeKey) {
      value = key + '\0' + text::UpperAscii(entry.value);
      covered = covered || values.count(value) > 0;
    }
    if (covered) continue;
    if (entry.wholeKey) {
      keys.insert(key);
    } else {
      values.insert(std::move(value));
    }
    unique.push_back(entry);
  }
  return unique;
}

// Whether the key `path` is `kept` or lies below it, ignoring case. Both are
// full paths ("HKEY_CURRENT_USER\\...").
bool KeyAtOrBelow(const std::string& path, const std::string& kept) {
  return names::EqualIgnoringCase(path.substr(0, kept.size()), kept) &&
         (path.size() == kept.size() || path[kept.size()] == '\\');
}

// The keys of the keep list, each with its root written out; host paths
// are left out.
std::vector<std::string> KeptKeys(const std::vector<std::string>& keepList) {
  std::vector<std::string> keys;
  for (const std::string& kept : keepList) {
    if (IsRegistryPath(kept)) keys.push_back(RegKeyPath(kept));
  }
  return keys;
}

// Whether taking the entry would take something kept: a value of a kept key
// (or one named as a path below the key, "key\\value"), a key at or below a
// kept one, or a key holding one.
bool TakesKept(const RegEntry& entry, const std::vector<std::string>& keptKeys) {
  const std::string path = entry.wholeKey ? entry.key : entry.key + "\\" + entry.value;
  return std::any_of(keptKeys.begin(), keptKeys.end(), [&](const std::string& kept) {
    return KeyAtOrBelow(path, kept) || (entry.wholeKey && KeyAtOrBelow(kept, path));
  });
}

}  // namespace

bool IsRegistryPath(const std::string& path) {
  const std::string upper = text::UpperAscii(path.substr(0, 5));
  return upper == "HKCU\\" || upper == "HKLM\\" || upper == "HKEY_";
}

std::vector<std::string> ExpandRegistryPath(const std::string& path) {
  const size_t at = path.find("<WOW>");
  if (at == std::string::npos) return {RegKeyPath(path)};
  std::string native = path, wow = path;
  native.erase(at, 5);
  wow.replace(at, 5, "Wow6432Node\\");
  return {RegKeyPath(native), RegKeyPath(wow)};
}

void EvaluateRegistryRule(ScanContext& scan, const JunkRule& rule) {
  Registry* registry = scan.platform.GetRegistry();
  if (!registry) return;
  const std::string key = RegKeyPath(rule.Path);
  ResultsView& view = scan.view;
  const std::vector<std::string> keptKeys = KeptKeys(scan.state.KeepList);
  if (std::any_of(keptKeys.begin(), keptKeys.end(),
                  [&](const std::string& kept) { return KeyAtOrBelow(key, kept); })) {
    // Nothing in a kept key is looked at; the row stays to say why.
    const int row = view.AppendRow(rule.Name);
    view.SetRowTicked(row, false);
    view.SetCell(row, kColumnSize, KilobytesText(0) + " KB");
    view.SetCell(row, kColumnPath, key);
    if (!scan.placeName.empty()) view.SetCell(row, kColumnPlace, scan.placeName);
    view.SetRowReason(row, kKeptReason);
    scan.state.ResultRows.push_back({.Type = rule.Name,
                                     .Path = key,
                                     .FirstItem = scan.state.RegistryItems.size(),
                                     .Ticked = false,
                                     .Place = scan.place,
                                     .Kept = true,
                                     .Registry = true});
    return;
  }

  std::vector<RegEntry> entries;
  RegStatus failure = RegStatus::kOk;
  for (const std::string& piece : text::Split(rule.Rule, "|")) {
    RegMatchRule match;
    if (!ParseRegMatch(piece, &match)) continue;
    const RegStatus status = Collect(scan, *registry, key, match, &entries);
    if (status != RegStatus::kOk && status != RegStatus::kNotFound) failure = status;
    if (scan.Stopped()) return;
  }
  std::vector<RegEntry> unique = Distinct(entries);
  const size_t found = unique.size();
  unique.erase(std::remove_if(unique.begin(), unique.end(),
                              [&](const RegEntry& entry) { return TakesKept(entry, keptKeys); }),
               unique.end());
  const bool kept = unique.size() < found;
  int64_t rowTotal = 0;
  const size_t firstItem = scan.state.RegistryItems.size();
  for (RegEntry& entry : unique) {
    RegEntryInfo info;
    const RegStatus status = registry->Measure(entry, &info);
    if (status != RegStatus::kOk) {
      if (status != RegStatus::kNotFound) failure = status;
      continue;
    }
    entry.digest = info.digest;
    rowTotal = AddBytes(rowTotal, info.bytes);
    scan.state.RegistryItems.push_back(entry);
  }
  const size_t itemCount = scan.state.RegistryItems.size() - firstItem;
  if (itemCount == 0 && failure == RegStatus::kOk && !kept) return;

  // A hive that cannot be read shows its row, with the reason and nothing
  // ticked, so that the user learns why its keys were not looked at.
  const std::string reason = failure == RegStatus::kOk ? std::string() : RegStatusText(failure);
  const std::vector<std::string>& unticked = scan.state.UntickedRules;
  const bool ticked = rule.Defaylt == 1 && itemCount > 0 && !kept &&
                      std::find(unticked.begin(), unticked.end(), rule.Name) == unticked.end();
  const int row = view.AppendRow(rule.Name);
  view.SetRowTicked(row, ticked);
  view.SetCell(row, kColumnSize, KilobytesText(rowTotal) + " KB");
  view.SetCell(row, kColumnPath, key);
  if (!scan.placeName.empty()) view.SetCell(row, kColumnPlace, scan.placeName);
  if (!reason.empty()) {
    view.SetRowReason(row, reason);
  } else if (kept) {
    view.SetRowReason(row, kKeptReason);
  }
  scan.state.ResultRows.push_back({.Type = rule.Name,
                                   .Path = key,
                                   .Bytes = rowTotal,
                                   .FirstItem = firstItem,
                                   .ItemCount = itemCount,
                                   .Deletes = itemCount,
                                   .Shown = true,
                                   .Ticked = ticked,
                                   .Place = scan.place,
                                   .Kept = kept,
                                   .Registry = true,
                                   .Reason = reason});
  scan.state.ScanTotalBytes = AddBytes(scan.state.ScanTotalBytes, rowTotal);
  view.SetStatus("正在扫描垃圾中...  目前发现 " + MegabytesText(scan.state.ScanTotalBytes) +
                 " MB垃圾");
}

}  // namespace qm
