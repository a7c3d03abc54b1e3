#include "platform/place_texts.h"

#include <algorithm>
#include <sstream>

#include "platform/names.h"

namespace qm::place_texts {

namespace {

// Digits of the time Lutris appends to its game files' names.
constexpr size_t kLutrisTimeDigits = 9;

// Reads a quoted token whose opening quote is at `at`; false when the text
// ends before its closing quote.
bool ReadQuoted(const std::string& text, size_t* at, std::string* token) {
  for (size_t i = *at + 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      *at = i + 1;
      return true;
    }
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    *token += text[i];
  }
  return false;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0]) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// The value of the first line `key: value` in a Lutris game file, indented
// (inside a section) or not; empty when there is none.
std::string YamlValue(const std::string& yaml, const std::string& key, bool indented) {
  std::istringstream lines(yaml);
  std::string line;
  while (std::getline(lines, line)) {
    const bool lineIndented = line.starts_with(' ') || line.starts_with('\t');
    const std::string trimmed = Trimmed(line);
    if (lineIndented == indented && trimmed.starts_with(key + ":")) {
      return Unquoted(Trimmed(trimmed.substr(key.size() + 1)));
    }
  }
  return {};
}

// Undoes the octal escapes of a mount table field ("\\040" for a blank).
std::string MountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const bool escaped = field[i] == '\\' && i + 3 < field.size() &&
                         field.find_first_not_of("01234567", i + 1) >= i + 4;
    if (escaped) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

bool ReadKeyValues(const std::string& text, std::vector<KeyValue>* pairs) {
  std::vector<std::string> blocks;  // the names of the open blocks
  bool haveKey = false;
  std::string key;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '/' && text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
    } else if (c == '{' || c == '}') {
      // A block needs a name before it, and no pair may be left open.
      if (c == '{' ? !haveKey : haveKey || blocks.empty()) return false;
      if (c == '{') blocks.push_back(std::move(key));
      else blocks.pop_back();
      haveKey = false;
      ++i;
    } else {
      std::string token;
      if (c == '"') {
        if (!ReadQuoted(text, &i, &token)) return false;
      } else {
        size_t end = text.find_first_of(" \t\r\n{}\"", i);
        if (end == std::string::npos) end = text.size();
        token = text.substr(i, end - i);
        i = end;
      }
      if (haveKey) {
        pairs->push_back({static_cast<int>(blocks.size()), std::move(key), std::move(token),
                          blocks.empty() ? std::string() : blocks.back()});
        key.clear();
      } else {
        key = std::move(token);
      }
      haveKey = !haveKey;
    }
  }
  return !haveKey && blocks.empty();
}

std::vector<std::string> SteamLibraryPaths(const std::string& vdf) {
  std::vector<std::string> paths;
  std::vector<KeyValue> pairs;
  ReadKeyValues(vdf, &pairs);
  for (const KeyValue& pair : pairs) {
    const bool listed = (pair.depth == 2 && names::EqualIgnoringCase(pair.key, "path")) ||
                        (pair.depth == 1 && AllDigits(pair.key));
    if (listed && pair.value.starts_with('/')) paths.push_back(pair.value);
  }
  return paths;
}

std::string SteamGameName(const std::string& acf) {
  std::vector<KeyValue> pairs;
  ReadKeyValues(acf, &pairs);
  for (const KeyValue& pair : pairs) {
    if (pair.depth == 1 && names::EqualIgnoringCase(pair.key, "name")) return pair.value;
  }
  return {};
}

std::string LutrisPrefix(const std::string& yaml, const std::string& home) {
  std::string prefix = YamlValue(yaml, "prefix", true);
  if (prefix.starts_with("~/")) prefix = home + prefix.substr(1);
  return prefix.starts_with('/') ? prefix : std::string();
}

std::string LutrisGameName(const std::string& yaml, const std::string& fileName) {
  std::string name = YamlValue(yaml, "name", false);
  if (!name.empty()) return name;
  name = fileName.ends_with(".yml") ? fileName.substr(0, fileName.size() - 4) : fileName;
  // The number is the time the file was made, in seconds: a short one such as
  // the "2" of "half-life-2" is the game's own.
  const size_t dash = name.find_last_of('-');
  const std::string number = dash == std::string::npos ? std::string() : name.substr(dash + 1);
  if (dash > 0 && number.size() >= kLutrisTimeDigits && AllDigits(number)) name.resize(dash);
  return name;
}

std::string BottleName(const std::string& yaml) { return YamlValue(yaml, "Name", false); }

std::vector<Mount> Mounts(const std::string& table) {
  std::vector<Mount> mounts;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (fields >> device >> point >> type) mounts.push_back({MountField(point), type});
  }
  return mounts;
}

}  // namespace qm::place_texts
