#include "platform/win32/folder_walk.h"

#include <limits>

namespace qm::win32 {

namespace {

int64_t SaturatingAdd(int64_t a, int64_t b) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  return a > kMax - b ? kMax : a + b;
}

// Clears the read-only bit so that the entry can be deleted.
bool ClearReadOnly(HANDLE entry, DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
  if (basic.FileAttributes != FILE_ATTRIBUTE_NORMAL) basic.FileAttributes &= ~FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
}

// Removes one entry of the open folder as what its own handle says it is. A
// folder is emptied through a handle without delete access (which would lock
// out anyone listing it meanwhile) and then deleted if it is still the same
// folder; anything else, a reparse point too, is deleted as itself.
RemovalResult RemoveEntry(HANDLE folder, const ListedEntry& listed, const RemovalRules& rules,
                          const DriveRoots& roots, const StopCheck& stop) {
  if (IsRealFolder(listed.attributes)) {
    UniqueHandle subfolder = OpenSubfolder(folder, listed.name, Access::kList, roots);
    EntryInfo info;
    if (!subfolder.valid() || !Inspect(subfolder.get(), &info)) return RemovalResult::kSomeLeft;
    RemovalResult inside = RemoveContents(subfolder.get(), rules, roots, stop);
    if (inside != RemovalResult::kAllGone) return inside;
    subfolder = UniqueHandle();
    return DeleteFolderAt(folder, listed.name, info) ? RemovalResult::kAllGone : RemovalResult::kSomeLeft;
  }
  UniqueHandle entry = OpenAt(folder, listed.name, Access::kDelete);
  EntryInfo info;
  if (!entry.valid() || !Inspect(entry.get(), &info) || IsRealFolder(info.attributes)) {
    return RemovalResult::kSomeLeft;
  }
  if (info.attributes & FILE_ATTRIBUTE_READONLY) {
    if (rules.keepReadOnly || !ClearReadOnly(entry.get(), info.attributes)) return RemovalResult::kSomeLeft;
  }
  return DeleteOpened(entry.get()) ? RemovalResult::kAllGone : RemovalResult::kSomeLeft;
}

}  // namespace

bool DriveRoots::Contains(const EntryInfo& info) const {
  for (const auto& [volume, index] : ids_) {
    if (volume == info.volume && index == info.index) return true;
  }
  return false;
}

bool DeleteFolderAt(HANDLE folder, const std::string& name, const EntryInfo& emptied) {
  UniqueHandle entry = OpenAt(folder, name, Access::kDelete);
  EntryInfo info;
  return entry.valid() && Inspect(entry.get(), &info) && IsRealFolder(info.attributes) &&
         info.volume == emptied.volume && info.index == emptied.index && DeleteOpened(entry.get());
}

UniqueHandle OpenSubfolder(HANDLE folder, const std::string& name, Access access, const DriveRoots& roots) {
  UniqueHandle subfolder = OpenAt(folder, name, access);
  EntryInfo info;
  if (!subfolder.valid() || !Inspect(subfolder.get(), &info) || !IsRealFolder(info.attributes) ||
      roots.Contains(info)) {
    return {};
  }
  return subfolder;
}

int64_t SumFolder(HANDLE folder, const DriveRoots& roots, const StopCheck& stop) {
  std::vector<ListedEntry> entries;
  if (!ListFolder(folder, &entries)) return 0;
  int64_t total = 0;
  for (const ListedEntry& entry : entries) {
    if (stop && stop()) break;
    if (IsReparsePoint(entry.attributes)) continue;
    if (!IsRealFolder(entry.attributes)) {
      total = SaturatingAdd(total, entry.size);
      continue;
    }
    UniqueHandle subfolder = OpenSubfolder(folder, entry.name, Access::kList, roots);
    if (subfolder.valid()) total = SaturatingAdd(total, SumFolder(subfolder.get(), roots, stop));
  }
  return total;
}

RemovalResult RemoveContents(HANDLE folder, const RemovalRules& rules, const DriveRoots& roots,
                             const StopCheck& stop) {
  std::vector<ListedEntry> entries;
  if (!ListFolder(folder, &entries)) return RemovalResult::kSomeLeft;
  RemovalResult result = RemovalResult::kAllGone;
  for (const ListedEntry& entry : entries) {
    if (stop && stop()) return RemovalResult::kStopped;
    if (rules.keepDotNames && entry.name[0] == '.') {
      result = RemovalResult::kSomeLeft;
      continue;
    }
    RemovalResult removed = RemoveEntry(folder, entry, rules, roots, stop);
    if (removed == RemovalResult::kStopped) return removed;
    if (removed == RemovalResult::kSomeLeft) result = removed;
  }
  return result;
}

}  // namespace qm::win32
