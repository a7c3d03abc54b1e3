// Whether a registry value points to something that is gone: the program of a
// command line, a folder, an icon's file. Only a reference that can be read
// without doubt is ever called missing; everything else counts as present.
#pragma once

#include <map>
#include <string>

#include "platform/platform.h"
#include "scan/app_state.h"

namespace qm {

enum class RefState {
  kPresent,  // what it names exists
  kMissing,  // what it names is provably gone
  kDoubt,    // it cannot be told without doubt: never junk
};

// Environment variables by upper-cased name, for "%NAME%" in values: the
// registry's own Environment keys (the machine's, then the user's over them)
// and the folders Windows sets for every process (SystemRoot, windir,
// SystemDrive, USERPROFILE, ProgramFiles, APPDATA...) as the registry and
// `info` name them.
using RegEnvironment = std::map<std::string, std::string>;
RegEnvironment ReadRegEnvironment(Registry& registry, const SystemInfo& info);

// `text` with every "%NAME%" replaced (also inside replacements, a few levels
// deep); false when a variable is unknown.
bool ExpandRegText(const std::string& text, const RegEnvironment& environment, std::string* expanded);

// A value naming a program with its arguments, a file or a folder: a quoted
// program ("C:\Program Files\A\a.exe" /x) is the text in quotes; an unquoted
// one is present when any start of the text ending before a blank, or the
// whole text, exists, as Windows itself tries them. An icon index (",0") at
// the end is dropped. kDoubt for anything but a full path on a mapped drive:
// a bare program name found through PATH (MsiExec.exe /X{...}), a network
// path, a variable that cannot be expanded, wildcards, and anything below the
// Windows folder (where Wine provides programs built in, without files).
RefState CommandState(Platform& platform, const SystemInfo& info, const RegEnvironment& environment,
                      const std::string& command);

// A value name that is a program's path with a suffix of its own
// ("C:\A\a.exe.FriendlyAppName"): the path as is, or without its last ".xxx",
// under the same terms as CommandState, but never split at blanks.
RefState NamedPathState(Platform& platform, const SystemInfo& info, const std::string& name);

}  // namespace qm
