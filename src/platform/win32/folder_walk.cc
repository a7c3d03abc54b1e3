#include "platform/win32/folder_walk.h"

#include <deque>

namespace qm::win32 {

namespace {

bool Stopped(const StopCheck& stop) { return stop && stop(); }

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool SameEntry(const EntryInfo& a, const EntryInfo& b) { return a.volume == b.volume && a.index == b.index; }

// One folder on the walk's current path.
struct Level {
  std::string name;     // its name in the folder above (empty for the top)
  EntryInfo id;         // what its handle said when the walk entered it
  UniqueHandle handle;  // open while KeptOpen says so; the top's is borrowed
  bool listed = false;
  std::vector<std::string> subfolders;  // found by the listing, still to visit
  size_t next = 0;
  StayReason reason = StayReason::kNone;  // the first reason something below stayed
  bool belowDotName = false;  // it, or a folder above it in the walk, has a name beginning with "."

  void Keep(StayReason why) {
    if (reason == StayReason::kNone) reason = why;
  }
};

// The path from the walk's top folder down to the folder being walked, with
// the folders KeptOpen names open and the others closed.
class FolderPath {
 public:
  explicit FolderPath(const DriveRoots& roots) : roots_(roots) {}

  bool Start(HANDLE top) {
    Level level;
    if (!Inspect(top, &level.id)) return false;
    top_ = top;
    levels_.push_back(std::move(level));
    return true;
  }
  bool Empty() const { return levels_.empty(); }
  size_t Depth() const { return levels_.size(); }
  Level& Top() { return levels_.back(); }
  HANDLE TopHandle() const { return HandleOf(levels_.size() - 1); }

  // Opens the subfolder `name` of the top folder and makes it the top. False
  // when it cannot be entered; `reason` says why (kNone: it is gone).
  bool Push(const std::string& name, StayReason* reason) {
    Level level;
    level.name = name;
    level.handle = OpenSubfolder(TopHandle(), name, Access::kList, roots_, &level.id, reason);
    if (!level.handle.valid()) return false;
    levels_.push_back(std::move(level));
    open_.push_back(levels_.size() - 1);
    CloseUnkept();
    return true;
  }

  // Leaves the top folder. The folder above becomes the top, opened again
  // when it was closed; false (and the path ends) when a folder on the way
  // is no longer the one the walk entered.
  bool Pop() {
    if (levels_.size() > 1) open_.pop_back();
    levels_.pop_back();
    if (levels_.size() <= 1 || (!open_.empty() && open_.back() == levels_.size() - 1)) return true;
    if (Reopen()) return true;
    levels_.clear();
    return false;
  }

 private:
  HANDLE HandleOf(size_t depth) const { return depth == 0 ? top_ : levels_[depth].handle.get(); }

  // Opens the folders from the nearest open one down to the top, keeping
  // those that KeptOpen names.
  bool Reopen() {
    const size_t top = levels_.size() - 1;
    UniqueHandle passing;
    HANDLE from = HandleOf(open_.empty() ? 0 : open_.back());
    for (size_t depth = (open_.empty() ? 0 : open_.back()) + 1; depth <= top; ++depth) {
      Level& level = levels_[depth];
      UniqueHandle handle = OpenAt(from, level.name, Access::kList);
      EntryInfo info;
      if (!handle.valid() || !Inspect(handle.get(), &info) || !IsRealFolder(info.attributes, info.tag) ||
          !SameEntry(info, level.id)) {
        return false;
      }
      from = handle.get();
      if (KeptOpen(depth, top)) {
        level.handle = std::move(handle);
        open_.push_back(depth);
      } else {
        passing = std::move(handle);
      }
    }
    CloseUnkept();
    return true;
  }

  // Closes the folders KeptOpen no longer names, then the highest ones while
  // more than kOpenFolders are open.
  void CloseUnkept() {
    const size_t top = levels_.size() - 1;
    size_t kept = 0;
    for (size_t depth : open_) {
      if (KeptOpen(depth, top)) {
        open_[kept++] = depth;
      } else {
        levels_[depth].handle = UniqueHandle();
      }
    }
    open_.resize(kept);
    while (open_.size() > kOpenFolders) {
      levels_[open_.front()].handle = UniqueHandle();
      open_.pop_front();
    }
  }

  const DriveRoots& roots_;
  HANDLE top_ = nullptr;
  std::deque<Level> levels_;
  std::deque<size_t> open_;  // the depths of the open folders below the top, from the highest
};

// Deletes the file or link `name` of the walked folder unless `rules` keep
// it; a folder swapped in for it since the listing joins the subfolders.
void RemoveFile(HANDLE folder, const std::string& name, Level& level, const EmptyRules& rules,
                const RemovalProgress& progress, Removal* removal) {
  EntryInfo info;
  UniqueHandle entry = OpenToDelete(folder, name, &info);
  if (IsCloudFile(info.attributes, info.tag)) {
    level.Keep(StayReason::kCloudFile);
    return;
  }
  if (!entry.valid()) {
    const DWORD error = GetLastError();
    if (IsRealFolder(info.attributes, info.tag)) {
      level.subfolders.push_back(name);
    } else if (!IsGone(error)) {
      level.Keep(ReasonOf(error));
    }
    return;
  }
  if (rules.keepFilesWithBytes && info.size > 0) {
    level.Keep(StayReason::kOther);
    return;
  }
  if ((info.attributes & FILE_ATTRIBUTE_READONLY) && rules.keepReadOnly) {
    level.Keep(StayReason::kReadOnly);
    return;
  }
  StayReason why;
  if (!DeleteEntry(folder, name, std::move(entry), info, &why)) {
    level.Keep(why);
    return;
  }
  removal->bytesRemoved = AddBytes(removal->bytesRemoved, info.FreedBytes());
  if (progress) progress(removal->bytesRemoved);  // links too: a folder of them still moves
}

// Removes the files and links of the walked folder that `rules` do not keep;
// its subfolders go to `level.subfolders`. False when told to stop.
bool RemoveListing(HANDLE folder, Level& level, const EmptyRules& rules, const RemovalProgress& progress,
                   const StopCheck& stop, Removal* removal) {
  std::vector<ListedEntry> entries;
  if (!ListFolder(folder, &entries)) {
    level.Keep(ReasonOf(GetLastError()));
    return true;
  }
  for (ListedEntry& entry : entries) {
    if (Stopped(stop)) {
      removal->stopped = true;
      return false;
    }
    if (rules.keepDotNames && entry.name[0] == '.') {
      level.Keep(StayReason::kOther);
    } else if (IsCloudFile(entry.attributes, entry.tag)) {
      level.Keep(StayReason::kCloudFile);
    } else if (IsRealFolder(entry.attributes, entry.tag)) {
      level.subfolders.push_back(std::move(entry.name));
    } else {
      RemoveFile(folder, entry.name, level, rules, progress, removal);
    }
  }
  return true;
}

}  // namespace

bool KeptOpen(size_t depth, size_t top) {
  if (depth + 1 >= top) return true;
  for (size_t power = 1; depth % power == 0; power *= 8) {
    if (top - depth < 8 * power) return true;
  }
  return false;
}

bool DriveRoots::Contains(const EntryInfo& info) const {
  for (const auto& [volume, index] : ids_) {
    if (volume == info.volume && index == info.index) return true;
  }
  return false;
}

UniqueHandle OpenSubfolder(HANDLE folder, const std::string& name, Access access, const DriveRoots& roots,
                           EntryInfo* info, StayReason* reason) {
  UniqueHandle subfolder = OpenAt(folder, name, access);
  if (!subfolder.valid()) {
    const DWORD error = GetLastError();
    *reason = IsGone(error) ? StayReason::kNone : error == ERROR_DIRECTORY ? StayReason::kOther : ReasonOf(error);
    return {};
  }
  if (!Inspect(subfolder.get(), info)) {
    *reason = ReasonOf(GetLastError());
    return {};
  }
  if (IsCloudFile(info->attributes, info->tag)) {
    *reason = StayReason::kCloudFile;
    return {};
  }
  if (!IsRealFolder(info->attributes, info->tag) || roots.Contains(*info)) {
    *reason = StayReason::kOther;
    return {};
  }
  *reason = StayReason::kNone;
  return subfolder;
}

bool DeleteEntry(HANDLE folder, const std::string& name, UniqueHandle entry, const EntryInfo& info,
                 StayReason* reason) {
  *reason = StayReason::kNone;
  if (!DeleteOpened(entry.get(), info.attributes)) {
    *reason = ReasonOf(GetLastError());
    return false;
  }
  // Where only the old call was taken, the entry goes when its last handle
  // closes: ours now, another program's perhaps never.
  entry = UniqueHandle();
  UniqueHandle again = OpenAt(folder, name, Access::kInspect);
  EntryInfo now;
  if (again.valid() ? Inspect(again.get(), &now) && !SameEntry(now, info) : IsGone(GetLastError())) {
    return true;  // gone, or the name now belongs to another entry
  }
  *reason = StayReason::kInUse;
  return false;
}

bool DeleteFolderAt(HANDLE folder, const std::string& name, const EntryInfo& emptied, StayReason* reason) {
  UniqueHandle entry = OpenAt(folder, name, Access::kDelete);
  EntryInfo info;
  if (!entry.valid()) {
    const DWORD error = GetLastError();
    *reason = IsGone(error) ? StayReason::kNone : ReasonOf(error);
    return false;
  }
  if (!Inspect(entry.get(), &info) || !IsRealFolder(info.attributes, info.tag) || !SameEntry(info, emptied)) {
    *reason = StayReason::kOther;
    return false;
  }
  return DeleteEntry(folder, name, std::move(entry), info, reason);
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

int64_t SumFolder(HANDLE folder, const DriveRoots& roots, const StopCheck& stop, FolderCount* count) {
  FolderPath path(roots);
  int64_t total = 0;
  FolderCount scratch;
  if (!count) count = &scratch;
  if (!path.Start(folder)) return 0;
  while (!path.Empty()) {
    Level& level = path.Top();
    if (!level.listed) {
      level.listed = true;
      std::vector<ListedEntry> entries;
      ListFolder(path.TopHandle(), &entries);  // an unreadable folder counts 0
      for (ListedEntry& entry : entries) {
        if (Stopped(stop)) return total;
        if (IsRealFolder(entry.attributes, entry.tag)) {
          level.subfolders.push_back(std::move(entry.name));
        } else {
          total = AddBytes(total, entry.size);
          if (IsCloudFile(entry.attributes, entry.tag)) continue;  // never deleted
          ++count->names;
          if (level.belowDotName || entry.name[0] == '.' || (entry.attributes & FILE_ATTRIBUTE_READONLY)) {
            ++count->kept;
          }
        }
      }
    }
    if (level.next < level.subfolders.size()) {
      const std::string& name = level.subfolders[level.next++];
      const bool belowDotName = level.belowDotName || name[0] == '.';
      StayReason ignored;
      if (path.Push(name, &ignored)) path.Top().belowDotName = belowDotName;  // one it cannot enter counts 0
      continue;
    }
    path.Pop();
  }
  return total;
}

Removal RemoveContents(HANDLE folder, const EmptyRules& rules, const DriveRoots& roots,
                       const RemovalProgress& progress, const StopCheck& stop) {
  FolderPath path(roots);
  Removal removal;
  if (!path.Start(folder)) {
    removal.reason = ReasonOf(GetLastError());
    return removal;
  }
  while (!path.Empty()) {
    Level& level = path.Top();
    if (!level.listed) {
      level.listed = true;
      if (!RemoveListing(path.TopHandle(), level, rules, progress, stop, &removal)) return removal;
    }
    if (level.next < level.subfolders.size()) {
      StayReason why;
      if (!path.Push(level.subfolders[level.next++], &why) && why != StayReason::kNone) level.Keep(why);
      continue;
    }
    if (path.Depth() == 1) {  // the top folder itself stays
      removal.reason = level.reason;
      return removal;
    }
    const std::string name = std::move(level.name);
    const EntryInfo emptied = level.id;
    const StayReason below = level.reason;
    if (!path.Pop()) {
      removal.reason = StayReason::kOther;
      return removal;
    }
    StayReason why;
    if (below != StayReason::kNone) {
      path.Top().Keep(below);
    } else if (!DeleteFolderAt(path.TopHandle(), name, emptied, &why) && why != StayReason::kNone) {
      path.Top().Keep(why);
    }
  }
  return removal;
}

}  // namespace qm::win32
