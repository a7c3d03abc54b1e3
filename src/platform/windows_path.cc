#include "platform/windows_path.h"

#include <algorithm>

#include "platform/names.h"

namespace qm {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool ParseWindowsPath(const std::string& path, WindowsPath* parsed) {
  if (path.size() < 2 || path[1] != ':') return false;
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return false;
  WindowsPath result;
  result.drive = letter;
  size_t at = 2;
  while (at < path.size()) {
    size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!result.parts.empty()) result.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      if (!names::IsWindowsName(part)) return false;
      result.parts.push_back(std::move(part));
    }
    at = end + 1;
  }
  result.endsWithSeparator = path.size() > 2 && IsSeparator(path.back());
  *parsed = std::move(result);
  return true;
}

bool SplitPattern(const std::string& pattern, std::string* folder, std::string* mask) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string::npos) cut = pattern.size() >= 2 && pattern[1] == ':' ? 1 : std::string::npos;
  if (cut == std::string::npos) return false;
  *folder = pattern.substr(0, cut + 1);
  *mask = pattern.substr(cut + 1);
  std::string probe = *mask;
  std::replace_if(probe.begin(), probe.end(), [](char c) { return c == '*' || c == '?'; }, 'x');
  return names::IsWindowsName(probe);
}

bool HasWildcard(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return path.find_first_of("*?", cut == std::string::npos ? 0 : cut) != std::string::npos;
}

}  // namespace qm
