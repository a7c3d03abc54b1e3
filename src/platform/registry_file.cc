// Backups in regedit's format, made so that regedit on Windows and Wine's
// regedit import them, and read back for a restore. The files themselves are
// written by each system's registry_backups.cc, readable by the user alone.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/registry.h"

namespace qm {
namespace {

constexpr char kHeader[] = "Windows Registry Editor Version 5.00";

// A hex line is broken after the comma that takes it to this many characters,
// and goes on indented by two blanks, as regedit writes it.
constexpr size_t kHexLineBreak = 77;

// `"` and `\` escaped; line breaks too, so that no name can begin a line of
// its own in the file (a section of its choosing, say).
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

// A kRegSz value that regedit writes as "text": one terminating NUL and no
// NUL or line break before it.
bool PlainString(const RegValue& value, std::string* text) {
  if (value.type != kRegSz || value.data.size() < 2) return false;
  std::string all;
  if (!FromUtf16Le(value.data, &all) || all.back() != '\0') return false;
  all.pop_back();
  if (all.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) return false;
  *text = std::move(all);
  return true;
}

void AppendValue(const RegValue& value, std::string* out) {
  std::string line = value.name.empty() ? "@=" : Quoted(value.name) + "=";
  std::string text;
  char buffer[32];
  if (PlainString(value, &text)) {
    line += Quoted(text);
  } else if (value.type == kRegDword && value.data.size() == 4) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(value.data[i]);
    std::snprintf(buffer, sizeof buffer, "dword:%08x", static_cast<unsigned>(n));
    line += buffer;
  } else {
    if (value.type == kRegBinary) {
      line += "hex:";
    } else {
      std::snprintf(buffer, sizeof buffer, "hex(%x):", static_cast<unsigned>(value.type));
      line += buffer;
    }
    size_t column = line.size();
    for (size_t i = 0; i < value.data.size(); ++i) {
      std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(value.data[i]));
      line += buffer;
      if (i + 1 == value.data.size()) break;
      line += ",";
      column += 3;
      if (column >= kHexLineBreak) {
        line += "\\\r\n  ";
        column = 2;
      }
    }
  }
  *out += line + "\r\n";
}

// One logical line: a hex list's continuation lines (ending in `\`) joined.
struct LineReader {
  const std::string& text;
  size_t at = 0;

  bool Next(std::string* line) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    *line = text.substr(at, end - at);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    at = end + 1;
    return true;
  }
};

bool HexDigit(char c, unsigned* value) {
  if (c >= '0' && c <= '9') *value = static_cast<unsigned>(c - '0');
  else if (c >= 'a' && c <= 'f') *value = static_cast<unsigned>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') *value = static_cast<unsigned>(c - 'A' + 10);
  else return false;
  return true;
}

// A quoted text starting at line[*at] == '"'; *at ends past the closing quote.
bool ParseQuoted(const std::string& line, size_t* at, std::string* text) {
  if (*at >= line.size() || line[*at] != '"') return false;
  text->clear();
  for (size_t i = *at + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      *at = i + 1;
      return true;
    }
    if (c == '\\') {
      if (++i >= line.size()) return false;
      c = line[i];
      if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
      else if (c == '0') c = '\0';
      else if (c != '\\' && c != '"') return false;
    }
    text->push_back(c);
  }
  return false;
}

bool ParseHexList(const std::string& list, std::string* data) {
  data->clear();
  size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && (list[at] == ' ' || list[at] == '\t')) ++at;
    if (at >= list.size()) break;
    unsigned high, low;
    if (at + 1 >= list.size() || !HexDigit(list[at], &high) || !HexDigit(list[at + 1], &low)) {
      return false;
    }
    data->push_back(static_cast<char>(high << 4 | low));
    at += 2;
    while (at < list.size() && (list[at] == ' ' || list[at] == '\t')) ++at;
    if (at < list.size()) {
      if (list[at] != ',') return false;
      ++at;
    }
  }
  return true;
}

bool ParseData(const std::string& spec, LineReader* reader, RegValue* value) {
  if (!spec.empty() && spec[0] == '"') {
    size_t at = 0;
    std::string text;
    if (!ParseQuoted(spec, &at, &text) || spec.find_first_not_of(" \t", at) != std::string::npos) {
      return false;
    }
    *value = RegStringValue(value->name, kRegSz, text);
    return true;
  }
  if (spec.rfind("dword:", 0) == 0) {
    const std::string digits = spec.substr(6);
    if (digits.size() != 8) return false;
    uint32_t n = 0;
    for (char c : digits) {
      unsigned d;
      if (!HexDigit(c, &d)) return false;
      n = n << 4 | d;
    }
    *value = RegDwordValue(value->name, n);
    return true;
  }
  size_t listStart;
  if (spec.rfind("hex:", 0) == 0) {
    value->type = kRegBinary;
    listStart = 4;
  } else if (spec.rfind("hex(", 0) == 0) {
    const size_t close = spec.find("):", 4);
    if (close == std::string::npos || close == 4 || close > 12) return false;
    uint32_t type = 0;
    for (size_t i = 4; i < close; ++i) {
      unsigned d;
      if (!HexDigit(spec[i], &d)) return false;
      type = type << 4 | d;
    }
    value->type = type;
    listStart = close + 2;
  } else {
    return false;
  }
  std::string list = spec.substr(listStart);
  std::string more;
  while (!list.empty() && list.back() == '\\') {
    list.pop_back();
    if (!reader->Next(&more)) return false;
    list += more;
  }
  return ParseHexList(list, &value->data);
}

}  // namespace

std::string FormatRegFile(const RegBackup& backup) {
  std::string text = std::string(kHeader) + "\r\n\r\n";
  for (const RegSection& section : backup) {
    // A section line cannot hold a line break; such a key has no backup.
    if (section.key.find_first_of("\r\n") != std::string::npos) return "";
    text += "[" + RegKeyPath(section.key) + "]\r\n";
    for (const RegValue& value : section.values) AppendValue(value, &text);
    text += "\r\n";
  }
  return "\xFF\xFE" + ToUtf16Le(text);
}

RegStatus ParseRegFile(const std::string& bytes, RegBackup* backup) {
  backup->clear();
  std::string text;
  if (bytes.rfind("\xFF\xFE", 0) == 0) {
    if (!FromUtf16Le(bytes.substr(2), &text)) return RegStatus::kBadBackup;
  } else {
    text = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
  }
  LineReader reader{text};
  std::string line;
  if (!reader.Next(&line) || line != kHeader) return RegStatus::kBadBackup;
  RegBackup sections;
  while (reader.Next(&line)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
    if (line[0] == '[') {
      // The last "]" closes it: key names may hold brackets themselves.
      if (line.back() != ']' || line.size() < 3 || line[1] == '-') return RegStatus::kBadBackup;
      const std::string key = RegKeyPath(line.substr(1, line.size() - 2));
      if (key.rfind("HKEY_CURRENT_USER", 0) != 0 && key.rfind("HKEY_LOCAL_MACHINE", 0) != 0) {
        return RegStatus::kBadBackup;
      }
      sections.push_back(RegSection{key, {}});
      continue;
    }
    if (sections.empty()) return RegStatus::kBadBackup;
    RegValue value;
    size_t at = 0;
    if (line[0] == '@') {
      at = 1;
    } else if (!ParseQuoted(line, &at, &value.name)) {
      return RegStatus::kBadBackup;
    }
    if (at >= line.size() || line[at] != '=') return RegStatus::kBadBackup;
    if (!ParseData(line.substr(at + 1), &reader, &value)) return RegStatus::kBadBackup;
    sections.back().values.push_back(std::move(value));
  }
  *backup = std::move(sections);
  return RegStatus::kOk;
}

RegStatus ReadRegFile(const std::string& path, RegBackup* backup) {
  backup->clear();
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) return RegStatus::kUnreadable;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return RegStatus::kUnreadable;
  return ParseRegFile(bytes, backup);
}

}  // namespace qm
