// Registry rules: a rule whose Path is a key ("HKCU\...", "HKLM\...") takes
// entries of that key. Its Rule holds "|"-separated match rules of the same
// shape as the file rules, a wildcard pattern followed by a token:
//   "<RVAL>"      values whose names match the pattern
//   "<RKEY>"      subkeys whose names match, each with everything below it
//   "<RSELF>"     the key itself with everything below it (no pattern)
//   "<RVALGONE>"  values whose names match and whose data names a program,
//                 file or folder that is gone
//   "<RNAMEGONE>" values whose names match and are themselves the path of a
//                 program that is gone ("C:\A\a.exe.FriendlyAppName")
//   "<RKEYGONE>"  subkeys whose names match and whose values named after the
//                 token point to what is gone: groups of value names joined
//                 by ",", groups separated by ";", "@" the default value.
//                 The first group with a value that is not empty decides, and
//                 the subkey goes when every such value of it is gone.
// "Gone" is decided as registry_refs.h says: whatever is in doubt stays.
// `<WOW>` in a Path stands for nothing and for "Wow6432Node\": both keys are
// scanned, each its own row.
#pragma once

#include <string>
#include <vector>

#include "rules/rules_document.h"
#include "scan/junk_scanner.h"

namespace qm {

// True for a Path naming a registry key.
bool IsRegistryPath(const std::string& path);

// The keys a registry Path names: one, or two with `<WOW>`.
std::vector<std::string> ExpandRegistryPath(const std::string& path);

// Applies the rule to the key `rule.Path`: one row for the rule and key,
// listing the matched entries, sized as Windows counts them (UTF-16 names
// plus data), with the path "HKEY_CURRENT_USER\...". Nothing matched, or a
// key that is not there: no row. A hive that cannot be read: a row with the
// reason and nothing to clean. A place without a registry: no row. Keys on
// the keep list ("HKEY_CURRENT_USER\..." beside its host paths) are kept as
// kept paths are: a row whose key is kept, or lies in a kept key, is listed
// with nothing looked at; entries that would take a kept key or lie in one are
// not registered. Such rows stay unticked, saying "【已保留】".
void EvaluateRegistryRule(ScanContext& scan, const JunkRule& rule);

}  // namespace qm
