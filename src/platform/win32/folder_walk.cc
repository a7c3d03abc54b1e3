#include "platform/win32/folder_walk.h"


namespace qm::win32 {

namespace {

// Clears the read-only bit so that the entry can be deleted.
bool ClearReadOnly(HANDLE entry, DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
}

// Notes the first reason an entry stayed.
void Stay(Removal* removal, StayReason reason) {
  if (removal->reason == StayReason::kNone) removal->reason = reason;
}

// Removes one file or reparse point of the open folder as what its own handle
// says it is; a folder swapped in for it since the listing stays. True when
// it went.
bool RemoveFile(HANDLE folder, const ListedEntry& listed, const EmptyRules& rules, Removal* removal) {
  auto stay = [removal](StayReason reason) {
    Stay(removal, reason);
    return false;
  };
  UniqueHandle entry = OpenAt(folder, listed.name, Access::kDelete);
  EntryInfo info;
  if (!entry.valid() || !Inspect(entry.get(), &info)) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? false : stay(ReasonOf(GetLastError()));
  }
  if (IsRealFolder(info.attributes)) return stay(StayReason::kOther);
  if (rules.keepFilesWithBytes && info.size > 0) return stay(StayReason::kOther);
  if (info.attributes & FILE_ATTRIBUTE_READONLY) {
    if (rules.keepReadOnly) return stay(StayReason::kReadOnly);
    if (!ClearReadOnly(entry.get(), info.attributes)) return stay(ReasonOf(GetLastError()));
  }
  if (!DeleteOpened(entry.get())) return stay(ReasonOf(GetLastError()));
  removal->bytesRemoved = AddBytes(removal->bytesRemoved, info.size);
  return true;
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

StayReason ReasonOf(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return StayReason::kNoPermission;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return StayReason::kInUse;
    case ERROR_WRITE_PROTECT: return StayReason::kReadOnly;
    default: return StayReason::kOther;
  }
}

int64_t SumFolder(HANDLE folder, const DriveRoots& roots, const StopCheck& stop) {
  std::vector<ListedEntry> entries;
  if (!ListFolder(folder, &entries)) return 0;
  int64_t total = 0;
  for (const ListedEntry& entry : entries) {
    if (stop && stop()) break;
    if (IsReparsePoint(entry.attributes)) continue;
    if (!IsRealFolder(entry.attributes)) {
      total = AddBytes(total, entry.size);
      continue;
    }
    UniqueHandle subfolder = OpenSubfolder(folder, entry.name, Access::kList, roots);
    if (subfolder.valid()) total = AddBytes(total, SumFolder(subfolder.get(), roots, stop));
  }
  return total;
}

Removal RemoveContents(HANDLE folder, const EmptyRules& rules, const DriveRoots& roots,
                       const RemovalProgress& progress, const StopCheck& stop) {
  Removal removal;
  std::vector<ListedEntry> entries;
  if (!ListFolder(folder, &entries)) {
    Stay(&removal, ReasonOf(GetLastError()));
    return removal;
  }
  for (const ListedEntry& entry : entries) {
    if (stop && stop()) {
      removal.stopped = true;
      return removal;
    }
    if (rules.keepDotNames && entry.name[0] == '.') {
      Stay(&removal, StayReason::kOther);
      continue;
    }
    if (!IsRealFolder(entry.attributes)) {
      // Reparse points too: a folder of them still moves.
      if (RemoveFile(folder, entry, rules, &removal) && progress) progress(removal.bytesRemoved);
      continue;
    }
    // A folder is emptied through a handle without delete access (which would
    // lock out anyone listing it meanwhile), then deleted if it is still the
    // same folder.
    UniqueHandle subfolder = OpenSubfolder(folder, entry.name, Access::kList, roots);
    EntryInfo info;
    if (!subfolder.valid() || !Inspect(subfolder.get(), &info)) {
      Stay(&removal, StayReason::kOther);
      continue;
    }
    const int64_t before = removal.bytesRemoved;
    Removal inside = RemoveContents(subfolder.get(), rules, roots, [&](int64_t bytes) {
      if (progress) progress(AddBytes(before, bytes));
    }, stop);
    removal.bytesRemoved = AddBytes(removal.bytesRemoved, inside.bytesRemoved);
    if (inside.stopped) {
      removal.stopped = true;
      return removal;
    }
    subfolder = UniqueHandle();
    if (!inside.AllGone()) {
      Stay(&removal, inside.reason);
    } else if (!DeleteFolderAt(folder, entry.name, info)) {
      Stay(&removal, ReasonOf(GetLastError()));
    }
  }
  return removal;
}

}  // namespace qm::win32
