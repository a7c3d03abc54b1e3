// The registry door: what the program reads of a registry and the few changes
// it makes to one. Two back ends stand behind it: a Wine prefix's text hives
// (`user.reg` for HKEY_CURRENT_USER, `system.reg` for HKEY_LOCAL_MACHINE),
// read and written by the program itself, and on Windows the system's own
// registry through its API. Nothing else in the program touches a registry.
//
// Key paths are full Windows paths: "HKEY_CURRENT_USER\Software\Foo" or
// "HKEY_LOCAL_MACHINE\Software\Foo" ("HKCU\" and "HKLM\" are read as the
// same). The 32-bit view of HKLM's software is named as on a 64-bit system,
// "HKEY_LOCAL_MACHINE\Software\Wow6432Node\...", on both back ends. Key and
// value names are UTF-8; keys are looked up ignoring letter case (ASCII), as
// Windows does, and reported with their names as stored.
//
// Every failure is a result (a RegStatus, with a reason text for rows);
// nothing throws. A registry object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {

struct Place;

// What came of a registry call. The texts of RegStatusText() are what a row
// that stays shows.
enum class RegStatus {
  kOk,
  kNotFound,        // no such key or value (a hive that does not exist holds none)
  kNotWineHive,     // the hive file is not in Wine's format
  kTruncated,       // the hive file is cut short
  kInvalidUtf8,     // the hive file holds text that is not UTF-8
  kUnreadable,      // the hive file or the key cannot be read
  kNeedsAdmin,      // HKLM without administrator rights (Windows)
  kNoPermission,    // any other refusal of the system
  kWineRunning,     // the prefix's wineserver runs: nothing is written then
  kChanged,         // the entry is no longer what was seen (its digest differs)
  kWriteFailed,     // the new hive could not be written or put in place
  kBackupFailed,    // the backup could not be written: nothing was changed
  kNoRegistry,      // the place has no registry this program can edit
  kBadBackup,       // a backup file that is not a registry file this program restores
};

// The reason a row shows for a status, such as "【正在使用】Wine 正在运行";
// empty for kOk.
std::string RegStatusText(RegStatus status);

// Value types as Windows numbers them.
enum : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegDwordBigEndian = 5,
  kRegLink = 6,
  kRegMultiSz = 7,
  kRegQword = 11,
};

struct RegValue {
  std::string name;   // UTF-8; empty for the key's default value ("@")
  uint32_t type = kRegNone;
  std::string data;   // the bytes as Windows stores them: strings are UTF-16LE
                      // with their terminating NUL, a DWORD is 4 bytes little-endian
};

// A string value as UTF-8: kRegSz, kRegExpandSz and kRegLink up to the first NUL;
// kRegMultiSz with its pieces joined by '\n'. False for other types and for
// data that is not UTF-16 (a lone surrogate, an odd length).
bool RegValueText(const RegValue& value, std::string* text);
// A string value of `type` (kRegSz, kRegExpandSz; kRegMultiSz takes pieces
// separated by '\n') holding `text`, stored as Windows stores it.
RegValue RegStringValue(const std::string& name, uint32_t type, const std::string& text);
// A kRegDword value.
RegValue RegDwordValue(const std::string& name, uint32_t number);

// The key path with its root written out ("HKCU\" becomes
// "HKEY_CURRENT_USER\", "HKLM\" "HKEY_LOCAL_MACHINE\", any letter case)
// and no separator at the end.
std::string RegKeyPath(const std::string& key);

// UTF-16 code units of a UTF-8 text (invalid bytes count one each).
int64_t Utf16Units(const std::string& text);
// UTF-8 to UTF-16LE bytes and back; FromUtf16Le is false for a lone surrogate
// or an odd length. Invalid UTF-8 becomes U+FFFD.
std::string ToUtf16Le(const std::string& text);
bool FromUtf16Le(const std::string& bytes, std::string* text);

// One thing a clean takes from the registry: a key with everything below it,
// or one value of a key.
struct RegEntry {
  std::string key = {};     // full path, "HKEY_CURRENT_USER\..."
  bool wholeKey = true;     // the key tree; else the value named `value`
  std::string value = {};   // the value's name ("" the default value)
  uint64_t digest = 0;      // when not 0: the entry goes only while its content
                            // still has this digest (RegEntryInfo::digest)
};

// What a RegEntry holds now.
struct RegEntryInfo {
  // As Windows counts it: the UTF-16 bytes of every value name plus its data
  // bytes, plus the UTF-16 bytes of every key name of a key tree (its own
  // included). The same figure on both back ends.
  int64_t bytes = 0;
  // A digest of the entry's names, types and data (key and value order do not
  // matter; key names are compared ignoring case).
  uint64_t digest = 0;
};

// Keys and values as a backup file holds them: each section one key, its
// values in order. A key tree is exported as one section per key, parents
// first, every key (an empty one too).
struct RegSection {
  std::string key;  // full path, "HKEY_CURRENT_USER\..."
  std::vector<RegValue> values;
};
using RegBackup = std::vector<RegSection>;

// The bytes of a backup in regedit's format: "Windows Registry Editor
// Version 5.00", UTF-16LE with a byte order mark, CRLF lines, "[key]"
// sections, "name"="text", dword:, hex: and hex(N): with continuation lines
// as regedit writes them. Empty when a key name holds a line break, which
// that format cannot carry.
std::string FormatRegFile(const RegBackup& backup);
// Reads such a file (also without the byte order mark, or in UTF-8, as
// written by hand). Deletions ("[-key]", "name"=-) and anything else this
// program does not write give kBadBackup, and `backup` is then left empty.
RegStatus ParseRegFile(const std::string& bytes, RegBackup* backup);
// FormatRegFile into a new file at the host path `path` (written beside and
// renamed into place, so a cut-short file never stands), readable by the user
// alone: mode 0600 on Linux; on Windows it takes the permissions of its folder
// (the user's own %LOCALAPPDATA%). ParseRegFile of one. kBackupFailed /
// kUnreadable when the file cannot be written / read.
RegStatus WriteRegFile(const std::string& path, const RegBackup& backup);
RegStatus ReadRegFile(const std::string& path, RegBackup* backup);

// The size and digest of what a backup's entries hold, as Measure would give
// them: for a key tree, the sections at and below `entry.key`.
RegEntryInfo MeasureSections(const RegBackup& sections, const RegEntry& entry);

// Called by Delete with exactly what is about to go, before anything changes;
// returning false (the backup could not be written) cancels the deletion.
using RegBackupSink = std::function<bool(const RegBackup& backup)>;

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  virtual ~Registry() = default;

  // The names of the key's direct subkeys, as stored, sorted ignoring case.
  // kNotFound for a missing key; a hive's own failure (kNotWineHive, ...)
  // for any key in a hive that cannot be read.
  virtual RegStatus Subkeys(const std::string& key, std::vector<std::string>* names) = 0;
  // The key's values in their stored order. Failures as Subkeys.
  virtual RegStatus Values(const std::string& key, std::vector<RegValue>* values) = 0;
  // One value of the key ("" the default value). kNotFound when the key or
  // the value is missing.
  virtual RegStatus ReadValue(const std::string& key, const std::string& name, RegValue* value) = 0;

  // The entry as a backup holds it: a key tree as one section per key,
  // parents first; a value as its key's section with that value alone.
  // Appends to `backup`; kNotFound when the entry is missing.
  virtual RegStatus Export(const RegEntry& entry, RegBackup* backup) = 0;
  // The entry's size as Windows counts it and its digest.
  RegStatus Measure(const RegEntry& entry, RegEntryInfo* info);

  // Whether this registry can be changed now: kWineRunning while the
  // prefix's wineserver runs, else kOk (a hive's own failure shows on its
  // keys). Delete and Import check it themselves; callers ask it to tell a
  // row's reason early.
  virtual RegStatus Writable() = 0;

  // Deletes the entries, all of a hive's in one rewrite. First every entry
  // is looked at again (a hive changed on disk since it was read is read
  // again): an entry that is gone gives kNotFound, one whose digest no longer
  // matches kChanged, one this process may not change kNeedsAdmin /
  // kNoPermission; those stay out. `backup` then hears the sections of all
  // that is about to go (it is not called when nothing is); when it returns
  // false nothing changes and every such entry gives kBackupFailed. Then the
  // entries go, each kOk or the reason it stayed. `results` gets one status
  // per entry, in order. The return is kOk when every entry went or was
  // gone already, else the first reason met (kWineRunning, with nothing
  // written, while Wine runs).
  virtual RegStatus Delete(const std::vector<RegEntry>& entries, const RegBackupSink& backup,
                           std::vector<RegStatus>* results) = 0;

  // Puts a backup back: each section's key is made when missing and each of
  // its values set (a value of the same name is replaced; nothing is
  // deleted). All of a hive's changes in one rewrite. kOk when everything
  // was put back; else the first failure (kWineRunning with nothing written;
  // kNeedsAdmin for HKLM without rights, the other sections still restored).
  virtual RegStatus Import(const RegBackup& backup) = 0;

 protected:
  // Export, then kChanged when the entry has a digest that its content no
  // longer matches: the first look of Delete at each entry.
  RegStatus ExportUnchanged(const RegEntry& entry, RegBackup* backup);
};

// Backups of registry changes live in one folder of the user's own:
// `$XDG_DATA_HOME/quillmoder/registry-backups` (`~/.local/share` without it),
// `%LOCALAPPDATA%\Quillmoder\registry-backups` on Windows. A host path, made
// when missing; empty when it cannot be made.
std::string RegistryBackupFolder();
// A path for a new backup in that folder, named by `label` and the local
// time: "<label>-20261213-011500.reg", "-2", "-3"... added when taken. Empty
// when the folder cannot be made.
std::string NewRegistryBackupPath(const std::string& label);
// The backup files in the folder ("*.reg"), newest first.
std::vector<std::string> RegistryBackups();
// `name` as a piece of a file name: separators, blanks and control
// characters become "_"; "registry" when nothing is left.
std::string RegistryLabelOf(const std::string& name);

// The registry of a Wine prefix: the hives in the host folder `prefix`,
// whether or not Wine is installed. Hives are read when first needed.
std::unique_ptr<Registry> OpenWineRegistry(const std::string& prefix);
// This Windows system's own registry; empty (kNoRegistry) elsewhere.
std::unique_ptr<Registry> OpenSystemRegistry(RegStatus* why = nullptr);
// The registry a clean of `place` works on: a Wine prefix's hives on Linux,
// the system's own registry on Windows. A mounted Windows partition has
// binary hives this program does not edit: empty, with kNoRegistry.
std::unique_ptr<Registry> OpenRegistry(const Place& place, RegStatus* why = nullptr);

}  // namespace qm
