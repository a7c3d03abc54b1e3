#include "app/settings.h"

#include <algorithm>
#include <sstream>

#include "platform/config_files.h"

namespace qm {

namespace {

enum class Section { kNone, kChoices, kUnticked, kKeep };

bool ParseCategories(const std::string& value, std::array<int32_t, 4>* categories) {
  if (value.size() != 7) return false;
  for (int k = 0; k < 4; ++k) {
    const char digit = value[2 * k];
    if ((digit != '0' && digit != '1') || (k < 3 && value[2 * k + 1] != ',')) return false;
    (*categories)[k] = digit - '0';
  }
  return true;
}

}  // namespace

std::string SettingsText(const Settings& settings) {
  std::string text = "; Quillmoder's remembered choices\n[choices]\n";
  if (settings.categoriesSaved) {
    text += "categories=";
    for (int k = 0; k < 4; ++k) text += std::to_string(settings.categories[k]) + (k < 3 ? "," : "\n");
  }
  if (!settings.place.empty()) text += "place=" + settings.place + "\n";
  text += "[unticked]\n";
  for (const std::string& name : settings.unticked) text += name + "\n";
  text += "[keep]\n";
  for (const std::string& path : settings.keep) text += path + "\n";
  return text;
}

bool ParseSettings(const std::string& text, Settings* settings) {
  Settings read;
  Section section = Section::kNone;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line == "[choices]") {
        section = Section::kChoices;
      } else if (line == "[unticked]") {
        section = Section::kUnticked;
      } else if (line == "[keep]") {
        section = Section::kKeep;
      } else {
        return false;
      }
      continue;
    }
    switch (section) {
      case Section::kNone:
        return false;
      case Section::kChoices: {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return false;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "categories") {
          if (!ParseCategories(value, &read.categories)) return false;
          read.categoriesSaved = true;
        } else if (key == "place") {
          read.place = value;
        } else {
          return false;
        }
        break;
      }
      case Section::kUnticked:
        AddOnce(&read.unticked, line);
        break;
      case Section::kKeep:
        AddOnce(&read.keep, line);
        break;
    }
  }
  *settings = std::move(read);
  return true;
}

SettingsRead ReadSettings(const std::string& path) {
  SettingsRead result;
  if (path.empty()) return result;
  std::string text;
  switch (ReadConfigFile(path, &text)) {
    case ConfigRead::kMissing:
      return result;
    case ConfigRead::kUnreadable:
      result.notice = "无法读取设置文件“" + path + "”，本次使用默认设置。";
      return result;
    case ConfigRead::kRead:
      break;
  }
  if (ParseSettings(text, &result.settings)) return result;
  result.settings = {};
  const std::string aside = SetConfigFileAside(path);
  result.notice = aside.empty()
                      ? "设置文件“" + path + "”已损坏，本次使用默认设置。"
                      : "设置文件“" + path + "”已损坏，已移到“" + aside + "”，本次使用默认设置。";
  return result;
}

bool WriteSettings(const std::string& path, const Settings& settings) {
  return !path.empty() && WriteConfigFile(path, SettingsText(settings));
}

bool AddOnce(std::vector<std::string>* list, const std::string& entry) {
  // One line of the file each: nothing it would read back as something else.
  if (entry.empty() || entry.front() == '[' || entry.front() == ';' ||
      entry.find_first_of("\r\n") != std::string::npos ||
      std::find(list->begin(), list->end(), entry) != list->end()) return false;
  list->push_back(entry);
  return true;
}

bool RemoveEntry(std::vector<std::string>* list, const std::string& entry) {
  const auto found = std::find(list->begin(), list->end(), entry);
  if (found == list->end()) return false;
  list->erase(found);
  return true;
}

}  // namespace qm
