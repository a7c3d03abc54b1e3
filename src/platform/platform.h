// The one door between the program and the operating system: Windows-style
// paths over a drive map, attributes, wildcard searches, removal, folder sizes,
// the recycle bin and system facts. Nothing else in the program calls the
// operating system for files.
//
// Paths are Windows paths ("C:\Users\alice\AppData\Local\Temp\"); `\` and `/`
// both separate. A path resolves component by component against the drive map;
// each component matches exactly or else ignoring letter case; `..` never climbs
// above the drive root. Below a drive root no symbolic link is ever followed: a
// link is an entry that is not a directory, measures 0 bytes and is removed as a
// link. Names a Windows path cannot hold (`\ / : * ? " < > |`, control
// characters, invalid UTF-8) are invisible to every service. A folder that is
// another mapped drive's root is that drive's: the walks below a folder never
// enter it, as Windows does not enter a volume mounted in a folder. The same
// holds for a mounted folder below a drive root (a mount point, bind mounts of
// the same file system included): no service enters, lists, measures or empties
// it, whether a walk reaches it or a path names it; a drive root itself is
// exempt. The walks keep a bounded number of folders open and use no recursion,
// so no depth of tree exhausts the stack or the open-file limit.
//
// Every failure is a result (false, -1, 0, empty); nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace qm {

struct Place;
class LeftoverHost;

// Attribute bits as Windows reports them.
enum : int {
  kAttrReadOnly = 1,
  kAttrHidden = 2,
  kAttrSystem = 4,
  kAttrDirectory = 16,
  kAttrArchive = 32,
};

// Which entries a search keeps.
enum class FindFilter {
  kNonFolders,  // entries without the directory attribute (files, links)
  kFolders,     // entries with the directory attribute, "." and ".." included
  kAny,
};

// Which entry it is: device and inode on Linux, volume serial number and file
// index on Windows. All zero when unknown.
struct EntryId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool Known() const { return index != 0; }
  bool operator==(const EntryId&) const = default;
};

struct FindEntry {
  std::string name;    // bare name, as stored on disk
  int attributes = 0;  // kAttr* bits
  int64_t size = 0;    // bytes of a regular file; 0 for anything else
  EntryId id;          // known for every entry that is no folder; a folder's
                       // identity comes from measuring it (FolderSize)
  uint32_t links = 1;  // names of a regular file: its bytes are freed with the last
};

// What the scan saw at a found item's path: a folder is emptied, anything else
// (a file, a link) deleted as itself; kNone when nothing was there.
enum class EntryKind : uint8_t { kAny, kNone, kFile, kFolder };

// A path, and what is expected there. A found item carries what the scan saw:
// the removal calls then touch the entry only while it is still of that kind
// and identity (an unknown identity never matches). A path alone (kind kAny)
// expects nothing: whatever stands there is taken.
struct FoundItem {
  FoundItem() = default;
  FoundItem(std::string path, EntryKind kind = EntryKind::kAny, EntryId id = {},
            uint8_t listedParts = 0)
      : path(std::move(path)), id(id), kind(kind), listedParts(listedParts) {}
  FoundItem(const char* path) : path(path) {}

  std::string path;
  EntryId id;
  EntryKind kind = EntryKind::kAny;
  // How many of the path's last parts are names a listing gave, spelled as
  // stored: they are looked up exactly, never ignoring letter case, so that a
  // vanished name never finds another entry of another spelling.
  uint8_t listedParts = 0;
};

// Sizes and totals are 64-bit and saturate at the largest value instead of
// wrapping. Both arguments are byte counts (never negative).
inline int64_t AddBytes(int64_t a, int64_t b) {
  int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

// Why an entry that a removal was asked to take is still there.
enum class StayReason {
  kNone,          // nothing stayed
  kReadOnly,      // a read-only file (kept by the rules) or a read-only file system
  kNoPermission,  // the system refused: no permission, or an immutable entry
  kInUse,         // busy: in use by another program
  kMounted,       // a mounted folder or file, never entered or measured
  kCloudFile,     // a cloud-file placeholder: deleting it would delete the file in the cloud
  kWineRunning,   // Wine runs in the prefix it belongs to
  kChanged,       // no longer what the scan saw: another kind or identity, a link on its path
  kOther,         // anything else: a name kept by the rules, a listing that failed
};

// What one removal did.
struct Removal {
  int64_t bytesRemoved = 0;               // bytes of the regular files that really went
  StayReason reason = StayReason::kNone;  // the first reason met; kNone when all went
  bool stopped = false;                   // the stop check ended it part way
  bool AllGone() const { return reason == StayReason::kNone && !stopped; }
};

// Told the running total of a removal's bytesRemoved after each file or link
// it deletes. Called on the removing thread; must be cheap (throttle the window
// updates on the caller's side).
using RemovalProgress = std::function<void(int64_t bytesRemoved)>;

// What emptying a folder leaves in place besides what it cannot delete.
struct EmptyRules {
  bool keepDotNames = true;          // entries whose names begin with "."
  bool keepReadOnly = true;          // regular files whose owner write bit is clear
  bool keepFilesWithBytes = false;   // regular files holding at least one byte
  // Whether names a Windows path cannot hold go too (Wine's "c:" links when a
  // whole Linux folder goes); otherwise they stay, unseen by the rules.
  bool anyName = false;
};

// The files and links below a folder that emptying it would delete, counted
// by the walk that measures it: `names` with rules that keep nothing (each
// name once, cloud placeholders never), `kept` of those what the usual rules
// keep (read-only regular files, and every entry whose name, or that of a
// folder on its way, begins with ".").
struct FolderCount {
  size_t names = 0;
  size_t kept = 0;
};

// Drive letter (upper case) to the host folder that is that drive's root.
using DriveMap = std::map<char, std::string>;

// Asked between entries by the long walks; returning true ends the walk early
// (a removal stopped that way reports failure). Must be cheap.
using StopCheck = std::function<bool()>;

// The results of one wildcard search, walked with Next() and ended with Close().
class FileSearch {
 public:
  FileSearch() = default;
  explicit FileSearch(std::vector<FindEntry> entries) : entries_(std::move(entries)) {}
  // The empty search of a folder that refused to be listed: the system denied
  // this user the right to list it or to pass a folder on its way.
  static FileSearch Refused() {
    FileSearch search;
    search.refused_ = true;
    return search;
  }

  // True when the folder is there but its listing was refused: an empty
  // search then says nothing of what the folder holds.
  bool WasRefused() const { return refused_; }

  // The next entry, in the search's stable order; false at the end.
  bool Next(FindEntry* entry);
  // Ends the search; Next() then gives nothing.
  void Close();

 private:
  std::vector<FindEntry> entries_;
  size_t next_ = 0;
  bool refused_ = false;
};

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // The platform over the drive map of the Wine-style prefix: $WINEPREFIX when
  // set, else $HOME/.wine. A missing or broken dosdevices folder maps no drive.
  static std::unique_ptr<Platform> FromEnvironment();
  // The platform over the given drive map (tests use this). Each drive's
  // folder is opened when the platform is made; one that cannot be opened
  // then leaves its drive unmapped.
  static std::unique_ptr<Platform> FromDriveMap(const DriveMap& drives);
  // The platform over a place found on this machine (places.h): its drive
  // map, and its user name as the system's.
  static std::unique_ptr<Platform> FromPlace(const Place& place);
  // Reads <prefix>/dosdevices/x: entries; each maps drive X to its resolved target.
  static DriveMap ReadDriveMap(const std::string& prefix);

  // True when an entry exists at the path; when its last component holds
  // wildcards, when some entry matches it.
  virtual bool Exists(const std::string& path) = 0;
  // kAttr* bits of the entry at the path; -1 when missing. A path ending in a
  // separator names a folder only.
  virtual int Attributes(const std::string& path) = 0;
  // Size in bytes of the regular file at the path (0 for anything else that
  // exists); -1 when missing.
  virtual int64_t FileSize(const std::string& path) = 0;

  // Wildcard search: the pattern's last component holds `*` and `?` (letter
  // case ignored, "*.*" matches every name); the rest names the folder. "." and
  // ".." are reported first for kFolders and kAny. The other entries come
  // sorted by name ignoring case. A missing folder gives an empty search; a
  // folder the system refuses to list to this user (or one below a folder it
  // refuses to pass) an empty one that WasRefused().
  virtual FileSearch FindFirst(const std::string& pattern, FindFilter filter) = 0;

  // Deletes one file, or a link as a link. A read-only file and a folder are
  // refused. A found item is deleted only while it is still no folder and
  // the entry it names; else it stays with kChanged. On success `bytes` (when
  // given) is what the deletion freed: the size of a regular file whose last
  // name went, else 0. On failure `reason` (when given) says why the entry
  // stayed: kNone only when it is missing ("no such file"), kOther for a
  // folder, kMounted for a file mounted over; any other failure to look it up
  // gives its own reason.
  virtual bool DeleteFile(const FoundItem& item, StayReason* reason = nullptr,
                          int64_t* bytes = nullptr) = 0;
  // Empties the folder in place: everything below it goes except what `rules`
  // keep and what cannot be deleted; the folder itself, its mode, owner and
  // extended attributes stay, and afterwards it must list as empty (else
  // kOther). A found item is emptied only while it is still the folder the
  // scan saw (kChanged otherwise). Mounted folders below it are passed over
  // (kMounted). A drive root, a link, a file or another drive's root gives
  // kOther and a mounted folder kMounted, with nothing touched; a missing path
  // gives an empty Removal (nothing there to stay). `progress` hears the bytes
  // removed so far after each file; `stop` is asked between entries.
  virtual Removal EmptyFolder(const FoundItem& item, const EmptyRules& rules,
                              const RemovalProgress& progress = {}, const StopCheck& stop = {}) = 0;
  // Reads the whole file into `bytes`. Opens it for reading and writing, so a
  // read-only file fails. False when it cannot be read.
  virtual bool ReadFile(const std::string& path, std::string* bytes) = 0;

  // The folder-size service: bytes of all regular files below the folder, links
  // not followed, unreadable subfolders passed over; 0 for a missing path or a
  // file or another drive's root reached through this one, or a mounted
  // folder; -1 when the service is unavailable. Mounted folders and files below
  // it count 0, and a file with several names counts once. Saturates at
  // INT64_MAX. A stopped walk gives the bytes counted so far. `id` (when given)
  // receives the identity of the folder measured, unknown when none was;
  // `count` (when given) what emptying it would delete, as far as walked.
  virtual int64_t FolderSize(const std::string& path, const StopCheck& stop = {},
                             EntryId* id = nullptr, FolderCount* count = nullptr) = 0;
  // The per-user folders of the recycle bin on every mapped drive, in drive
  // order: each subfolder (its name not beginning with ".") of each folder at
  // a drive root whose name is "$RECYCLE.BIN" ignoring letter case, as a path
  // with the names as stored ("D:\$Recycle.Bin\S-1-5-21-1001"), sorted like
  // a search. Links, mounted folders and other drives' roots are passed over.
  virtual std::vector<std::string> RecycleBinFolders(const StopCheck& stop = {}) = 0;
  // While held (a scan or a clean holds it for its whole run), resolving a
  // name that is missing in its exact spelling reads each folder at most once
  // and reuses that listing, so many vanished items of one large folder cost
  // one listing; a folder found in another letter case is opened as stored
  // from then on, and one found missing in every letter case stays missing,
  // so rule after rule over the same absent folders costs nothing. Names that
  // appear meanwhile in another letter case, and folders that appear where
  // one was missing, are not seen then. Releasing drops the listings.
  virtual void HoldListings(bool hold) = 0;

  // The path as this machine's own file system names it: below the drive's
  // host folder, each existing part as stored (its letter case found as a
  // look-up finds it), the parts after the first missing one as written, "/"
  // between them. Empty for a path without a mapped drive. A back end whose
  // paths are the host's own (Windows) gives the path back.
  virtual std::string HostPath(const std::string& path) { return path; }

  // System facts: $WINEUSERNAME when set, else the effective user's login name.
  // A name that cannot stand as one folder in "C:\Users\" (one holding a
  // separator or "|", or made of dots and blanks alone) is passed over; empty
  // when neither will do.
  virtual std::string UserName() = 0;
  // The user's profile folder as a Windows path, where "<USER>" rules look:
  // "C:\Users\<name>" here, the shell's own answer on Windows. Empty when
  // there is no usable user name.
  virtual std::string ProfileFolder() {
    const std::string name = UserName();
    return name.empty() ? std::string() : "C:\\Users\\" + name;
  }
  // "C:\windows" and "C:\windows\system32", as Wine reports them.
  virtual std::string WindowsDirectory() = 0;
  virtual std::string SystemDirectory() = 0;

  // The host side of the leftovers place (leftovers.h) when this platform
  // is that place's; null for every other place.
  virtual LeftoverHost* Leftovers() { return nullptr; }
  // The registry of the place: a Wine prefix's hives, or Windows' own. Null
  // when the place has none this program edits, with the reason in `why`
  // (FromDriveMap's platforms have none). The platform owns it.
  Registry* GetRegistry(RegStatus* why = nullptr) {
    if (why) *why = registry_ ? RegStatus::kOk : registryWhy_;
    return registry_.get();
  }
  // What backups of this registry are named after: the place, as a file name.
  const std::string& RegistryLabel() const { return registryLabel_; }
  // Gives the platform its registry; FromPlace and FromEnvironment do, tests
  // hand in a prefix of their own.
  void SetRegistry(std::unique_ptr<Registry> registry, RegStatus why, std::string label) {
    registry_ = std::move(registry);
    registryWhy_ = why;
    registryLabel_ = std::move(label);
  }

 private:
  std::unique_ptr<Registry> registry_;
  RegStatus registryWhy_ = RegStatus::kNoRegistry;
  std::string registryLabel_;
};

}  // namespace qm
