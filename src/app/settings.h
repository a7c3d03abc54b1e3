// The choices Quillmoder remembers between runs, in one settings file (see
// SettingsFilePath): the ticked categories, the chosen place, the rows the
// user unticked (by rule name) and the keep list. A missing or unreadable
// file means the defaults; a broken one is set aside with a notice, never
// fatal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// The place a user chose when it was every place at once.
inline constexpr char kAllPlacesChoice[] = "*";

struct Settings {
  std::array<int32_t, 4> categories{1, 0, 1, 0};  // JunkCategory order, 1 when ticked
  bool categoriesSaved = false;                   // false: the windows' own first ticks
  std::string place;                              // host path, kAllPlacesChoice, or empty
  std::vector<std::string> unticked;              // rule names, each once
  std::vector<std::string> keep;                  // host paths, each once
};

// The file's text:
//   [choices]
//   categories=1,0,1,0
//   place=/home/alice/.wine
//   [unticked]
//   <one rule name a line>
//   [keep]
//   <one host path a line>
std::string SettingsText(const Settings& settings);
// False when the text is broken: a line outside every section, an unknown
// section or key, a categories value that is not four 0s and 1s. Blank lines
// and lines starting with ";" are passed over.
bool ParseSettings(const std::string& text, Settings* settings);

// What reading the settings gave: the settings (the defaults when none could
// be read) and, when the file was broken or unreadable, the notice for the user.
struct SettingsRead {
  Settings settings;
  std::string notice;
};
// Reads `path`; a broken file is set aside (see SetConfigFileAside) and the
// notice says where it went.
SettingsRead ReadSettings(const std::string& path);
// False (with nothing else changed) when the file cannot be written.
bool WriteSettings(const std::string& path, const Settings& settings);

// The settings of the running program and the file they go back to; with no
// file (--no-settings) they are kept for this run only.
struct SettingsStore {
  std::string path;
  Settings settings;
  // Writes the settings to the file; true when there is no file.
  bool Save() const { return path.empty() || WriteSettings(path, settings); }
};

// Adds the entry when missing (not one the file cannot hold on a line of its
// own: empty, with a line break, or starting with "[" or ";"); removes it
// when present. True when the list changed.
bool AddOnce(std::vector<std::string>* list, const std::string& entry);
bool RemoveEntry(std::vector<std::string>* list, const std::string& entry);

}  // namespace qm
