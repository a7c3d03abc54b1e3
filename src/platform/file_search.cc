#include <algorithm>

#include "platform/names.h"
#include "platform/platform.h"
#include "platform/search_order.h"

namespace qm {

bool FileSearch::Next(FindEntry* entry) {
  if (next_ >= entries_.size()) return false;
  *entry = std::move(entries_[next_++]);  // each entry is handed out once
  return true;
}

void FileSearch::Close() {
  entries_.clear();
  next_ = 0;
}

FileSearch OrderedSearch(std::vector<FindEntry> matches, const std::string& mask, FindFilter filter) {
  auto keeps = [filter](int attributes) {
    bool folder = (attributes & kAttrDirectory) != 0;
    return filter == FindFilter::kAny || (filter == FindFilter::kFolders) == folder;
  };
  std::vector<FindEntry> found;
  for (const char* dot : {".", ".."}) {
    if (!keeps(kAttrDirectory) || !names::MatchesWildcard(mask, dot)) continue;
    FindEntry entry;
    entry.name = dot;
    entry.attributes = kAttrDirectory;
    found.push_back(std::move(entry));
  }
  std::erase_if(matches, [&](const FindEntry& entry) { return !keeps(entry.attributes); });
  std::sort(matches.begin(), matches.end(), [](const FindEntry& a, const FindEntry& b) {
    return names::LessIgnoringCase(a.name, b.name);
  });
  found.insert(found.end(), std::make_move_iterator(matches.begin()), std::make_move_iterator(matches.end()));
  return FileSearch(std::move(found));
}

}  // namespace qm
