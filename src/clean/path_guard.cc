#include "clean/path_guard.h"

#include <vector>

#include "platform/text.h"
#include "scan/path_expander.h"

namespace qm {

namespace {

// Replaces `pair` by `single` until no pair is left, so that any run of the
// separator becomes one.
std::string CollapseRuns(std::string path, const std::string& pair, const std::string& single) {
  while (text::Find(path, pair) != -1) path = text::Replace(path, pair, single);
  return path;
}

// True when the path is a drive ("C:") followed only by separators of either
// kind, "." components and ".." components that climb back to the root: the
// drive root however it is spelt.
bool NamesDriveRoot(const std::string& path) {
  if (text::CharCode(path, 2) != ':') return false;
  int depth = 0;
  for (const std::string& level : text::Split(text::Replace(text::Mid(path, 3), "/", "\\"), "\\")) {
    if (level.empty() || level == ".") continue;
    if (level == "..") {
      if (depth > 0) --depth;
    } else {
      ++depth;
    }
  }
  return depth == 0;
}

}  // namespace

bool IsExistingDirectory(Platform& platform, const std::string& path) {
  int attributes = platform.Attributes(path);
  return attributes != -1 && (attributes & kAttrDirectory) != 0;
}

bool RemoveFile(Platform& platform, const FoundItem& item, StayReason* reason, int64_t* bytes) {
  return platform.DeleteFile(item, reason, bytes);
}

Removal EmptyDirectory(Platform& platform, const FoundItem& item, const EmptyRules& rules,
                       const RemovalProgress& progress, const StopCheck& stop) {
  if (!ValidatePath(WithTrailingBackslash(item.path))) return {.reason = StayReason::kOther};
  return platform.EmptyFolder(item, rules, progress, stop);
}

bool ValidatePath(const std::string& path) {
  std::string copy = CollapseRuns(CollapseRuns(path, "\\\\", "\\"), "//", "/");
  int first = text::CharCode(text::UpperAscii(copy), 1);
  if (first < 'A' || first > 'Z') return false;
  if (text::Find(copy, ":\\") == -1 && text::Find(copy, ":/") == -1) return false;
  if (text::Length(copy) == 3) return false;
  return !NamesDriveRoot(copy);
}

}  // namespace qm
