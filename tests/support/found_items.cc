#include "support/found_items.h"

namespace qm::testing {

FoundItem SeenNow(Platform& platform, const std::string& path) {
  const int attributes = platform.Attributes(path);
  if (attributes == -1) return {path, EntryKind::kNone};
  if (attributes & kAttrDirectory) {
    EntryId id;
    platform.FolderSize(path, {}, &id);
    return {path, EntryKind::kFolder, id, 1};
  }
  // The search ignores letter case: the entry of exactly that name is the one.
  const std::string name = path.substr(path.find_last_of("\\/") + 1);
  FileSearch search = platform.FindFirst(path, FindFilter::kNonFolders);
  FindEntry entry;
  while (search.Next(&entry) && entry.name != name) {
  }
  return {path, EntryKind::kFile, entry.name == name ? entry.id : EntryId{}, 1};
}

std::vector<std::string> Paths(const std::vector<FoundItem>& items) {
  std::vector<std::string> paths;
  for (const FoundItem& item : items) paths.push_back(item.path);
  return paths;
}

}  // namespace qm::testing
