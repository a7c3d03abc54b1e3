// The program's own small files on this machine, outside every place: the
// settings file, where it lives, read, written whole and set aside. Paths are
// the host's own (UTF-8).
#pragma once

#include <string>

namespace qm {

// $XDG_CONFIG_HOME/quillmoder/settings.ini ($HOME/.config when unset) on
// Linux, %APPDATA%\Quillmoder\settings.ini on Windows; empty when neither
// variable is set.
std::string SettingsFilePath();

enum class ConfigRead { kRead, kMissing, kUnreadable };
// Reads the whole file (at most 4 MiB: a larger one is unreadable).
ConfigRead ReadConfigFile(const std::string& path, std::string* bytes);
// Writes the file whole, making its folder when missing: the bytes go to a
// file beside it that then takes its name, so a reader never sees half of
// them. False when it cannot be written.
bool WriteConfigFile(const std::string& path, const std::string& bytes);
// Renames the file to "<path>.broken" (".broken-2" and on when taken) and
// returns that name; empty when it cannot be moved.
std::string SetConfigFileAside(const std::string& path);

}  // namespace qm
