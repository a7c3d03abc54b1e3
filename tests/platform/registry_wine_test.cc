// The registry of a Wine prefix through the registry door: hives written here
// into a temporary prefix, read, measured, cleaned with a backup first and
// restored; never while a wineserver holds the prefix.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/folder_held_open.h"
#include "support/temp_prefix.h"

namespace qm::testing {
namespace {

// User hive in Wine's text form, with backslashes doubled as the file stores them. Software\Vendor
// and Software\Vendor\Tool have no block of their own and exist only through Tool\Recent, which
// the subkey and deletion tests rely on.
const std::string kUser =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\RunMRU] 1797114134\n"
    "#time=1dd8a873d3dc57e\n"
    "\"a\"=\"notepad\\\\1\"\n"
    "\"b\"=\"regedit\\\\1\"\n"
    "\"MRUList\"=\"ba\"\n"
    "\n"
    "[Software\\\\Vendor\\\\Tool\\\\Recent] 1797114134\n"
    "#time=1dd8a873d3dc57e\n"
    "\"File1\"=\"C:\\\\doc\\x4e2d.txt\"\n"
    "\"Count\"=dword:00000002\n"
    "\n"
    "[Software\\\\Vendor\\\\Tool\\\\Recent\\\\Deep] 1797114134\n"
    "#time=1dd8a873d3dc57e\n"
    "\"bin\"=hex:01,02,03\n"
    "\n"
    "[Software\\\\Wine] 1797114134\n"
    "#time=1dd8a873d3dc57e\n"
    "\"Version\"=\"win10\"\n";

// Machine hive. Uninstall has no block of its own, only the Gone block below it, so deleting Gone
// must leave an empty Uninstall block behind.
const std::string kSystem =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\Machine\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Gone] 1797114134\n"
    "#time=1dd8a873d3dc57e\n"
    "\"DisplayName\"=\"Gone\"\n"
    "\"InstallLocation\"=\"C:\\\\Program Files\\\\Gone\"\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Old32] 1797114134\n"
    "#time=1dd8a873d3dc57e\n"
    "\"DisplayName\"=\"Old\"\n";

// Reads in binary so that the tests compare the hive byte for byte, line endings included.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// `text` without the first occurrence of each of `lines` (whole lines).
std::string Without(std::string text, const std::vector<std::string>& lines) {
  // A line that is not found fails the test through EXPECT_NE but leaves the text as it was, so
  // the later lines are still removed. For example, Without("x\ny\n", {"y\n"}) gives "x\n".
  for (const std::string& line : lines) {
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) text.erase(at, line.size());
  }
  return text;
}

// Each test gets a fresh temporary prefix. SetUp writes both hives before OpenWineRegistry, so the
// registry is opened on a prefix that already holds them.
class WineRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteHostFile(prefix_.Root() + "/user.reg", kUser);
    WriteHostFile(prefix_.Root() + "/system.reg", kSystem);
    registry_ = OpenWineRegistry(prefix_.Root());
  }
  // These re-read the host files after a change, so the tests check what reached the disk rather
  // than what the registry reports.
  std::string User() const { return ReadHost(prefix_.Root() + "/user.reg"); }
  std::string System() const { return ReadHost(prefix_.Root() + "/system.reg"); }

  // Everything of both hives, as a restore would see it.
  RegBackup All() {
    // Exports each root into the same backup, so one RegBackup holds the sections of both hives
    // for MeasureSections to compare later.
    RegBackup all;
    for (const char* root : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
      RegEntry entry;
      entry.key = root;
      EXPECT_EQ(registry_->Export(entry, &all), RegStatus::kOk);
    }
    return all;
  }

  // Members are destroyed in reverse order, so registry_ goes before the prefix folder it was
  // opened on.
  TempPrefix prefix_;
  std::unique_ptr<Registry> registry_;
};

// Leaves wholeKey at its default; the tests use it for whole-key entries, while Value sets
// wholeKey to false for a single named value.
RegEntry Key(const std::string& key) {
  RegEntry entry;
  entry.key = key;
  return entry;
}

RegEntry Value(const std::string& key, const std::string& name) {
  RegEntry entry;
  entry.key = key;
  entry.wholeKey = false;
  entry.value = name;
  return entry;
}

// kRunMru uses the long root name and the stored case; kRecent uses the short root and mixed case,
// so the lookups through it show that root aliases and letter case are ignored.
const char kRunMru[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
const char kRecent[] = "HKCU\\software\\vendor\\tool\\RECENT";

TEST_F(WineRegistryTest, ReadsKeysAndValuesOfBothHivesIgnoringCase) {
  std::vector<std::string> names;
  ASSERT_EQ(registry_->Subkeys("HKCU\\Software\\Vendor", &names), RegStatus::kOk);
  // Vendor has no block of its own in kUser, yet it is found and lists Tool.
  EXPECT_EQ(names, std::vector<std::string>{"Tool"}) << "a key only its subkeys imply is there";
  // Both the lowercase root and the trailing backslash are accepted.
  ASSERT_EQ(registry_->Subkeys("hklm\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\",
                               &names),
            RegStatus::kOk);
  EXPECT_EQ(names, std::vector<std::string>{"Old32"});

  std::vector<RegValue> values;
  ASSERT_EQ(registry_->Values(kRecent, &values), RegStatus::kOk);
  // Values come in file order: File1 first, then Count.
  ASSERT_EQ(values.size(), 2u);
  std::string text;
  ASSERT_TRUE(RegValueText(values[0], &text));
  EXPECT_EQ(text, "C:\\doc中.txt");
  // dword:00000002 comes back as four little-endian bytes.
  EXPECT_EQ(values[1].data, std::string("\2\0\0\0", 4));

  RegValue value;
  // The lookup ignores case, but the name is returned as the hive stores it.
  EXPECT_EQ(registry_->ReadValue(kRunMru, "mrulist", &value), RegStatus::kOk);
  EXPECT_EQ(value.name, "MRUList");
  EXPECT_EQ(registry_->ReadValue(kRunMru, "c", &value), RegStatus::kNotFound);
  EXPECT_EQ(registry_->Values("HKCU\\Software\\Missing", &values), RegStatus::kNotFound);
  // HKEY_USERS is not one of the two roots the hives back.
  EXPECT_EQ(registry_->Subkeys("HKEY_USERS\\.Default", &names), RegStatus::kNotFound);

  // A prefix with no hive files reports kNotFound rather than an error.
  auto elsewhere = OpenWineRegistry(prefix_.Root() + "/no-such-prefix");
  EXPECT_EQ(elsewhere->Subkeys("HKCU\\Software", &names), RegStatus::kNotFound)
      << "a prefix without hives holds no keys";
}

TEST_F(WineRegistryTest, SizesCountNamesInUtf16AndDataBytesAsWindowsDoes) {
  RegEntryInfo info;
  // "MRUList" 7 units, "ba" + NUL 3 units.
  ASSERT_EQ(registry_->Measure(Value(kRunMru, "MRUList"), &info), RegStatus::kOk);
  // Names count 2 bytes per UTF-16 unit, and string data counts with its NUL: 14 + 6 = 20.
  EXPECT_EQ(info.bytes, 2 * 7 + 2 * 3);
  // Recent (6) + File1 (5 + 12 units with NUL) + Count (5 + 4) + Deep (4) + bin (3 + 3).
  ASSERT_EQ(registry_->Measure(Key(kRecent), &info), RegStatus::kOk);
  // Key and subkey names count as well as values: 12 + 34 + 14 + 8 + 9 = 77. File1's data is 11
  // characters plus the NUL, the dword is 4 bytes, and the hex value is 3 bytes.
  EXPECT_EQ(info.bytes, 2 * 6 + (2 * 5 + 2 * 12) + (2 * 5 + 4) + 2 * 4 + (2 * 3 + 3));
  EXPECT_NE(info.digest, 0u);

  RegEntryInfo again;
  ASSERT_EQ(registry_->Measure(Key("HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Recent"), &again),
            RegStatus::kOk);
  // A short root and different letter case name the same entry, so the digest matches.
  EXPECT_EQ(again.digest, info.digest) << "the same entry however its path is spelled";
  ASSERT_EQ(registry_->Measure(Key(kRunMru), &again), RegStatus::kOk);
  EXPECT_NE(again.digest, info.digest);
  EXPECT_EQ(registry_->Measure(Value(kRunMru, "zz"), &again), RegStatus::kNotFound);
}

// Test of deletion with a backup first, checked line by line in both hives, then restored.
TEST_F(WineRegistryTest, DeletionBacksUpFirstAndTakesOnlyItsLines) {
  ::chmod((prefix_.Root() + "/user.reg").c_str(), 0640);
  // Snapshot of both hives, taken before any deletion, to compare with the state after the
  // restore.
  const RegBackup before = All();
  const std::vector<RegEntry> entries = {
      Value(kRunMru, "a"), Key(kRecent), Value(kRunMru, "MRUList"),
      Key("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gone"),
      Value(kRunMru, "missing")};
  RegBackup saved;
  std::vector<RegStatus> results;
  // The callback receives the backup before anything is written. Returning true lets the deletion
  // go ahead. The results keep the order of the entries.
  ASSERT_EQ(registry_->Delete(entries, [&](const RegBackup& b) { saved = b; return true; }, &results),
            RegStatus::kOk);
  EXPECT_EQ(results, (std::vector<RegStatus>{RegStatus::kOk, RegStatus::kOk, RegStatus::kOk,
                                              RegStatus::kOk, RegStatus::kNotFound}));

  // The backup holds exactly what went.
  ASSERT_EQ(saved.size(), 5u);
  EXPECT_EQ(saved[0].key, kRunMru);
  ASSERT_EQ(saved[0].values.size(), 1u);
  EXPECT_EQ(saved[0].values[0].name, "a");
  EXPECT_EQ(saved[1].key, "HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Recent");
  EXPECT_EQ(saved[1].values.size(), 2u);
  EXPECT_EQ(saved[2].key, "HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\Recent\\Deep");
  EXPECT_EQ(saved[3].values[0].name, "MRUList");
  EXPECT_EQ(saved[4].key, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Gone");

  // Every other byte stays; "Tool", left without subkeys and with no block of
  // its own, keeps existing through an empty block where its subkeys were.
  const std::string user = User();
  // The text of both Recent blocks, from the Tool\Recent header up to the Wine header.
  const std::string recentBlocks = kUser.substr(kUser.find("[Software\\\\Vendor"),
                                                kUser.find("[Software\\\\Wine]") - kUser.find("[Software\\\\Vendor"));
  // Expected file: kUser without the two deleted value lines, with the Recent blocks still to be
  // replaced.
  std::string expected = Without(kUser, {"\"a\"=\"notepad\\\\1\"\n", "\"MRUList\"=\"ba\"\n"});
  const size_t at = expected.find(recentBlocks);
  ASSERT_NE(at, std::string::npos);
  const size_t toolLine = user.find("[Software\\\\Vendor\\\\Tool] ");
  // The new Tool block must start exactly where the Recent blocks stood.
  ASSERT_EQ(toolLine, at) << user;
  // A block ends at the first blank line; adding 2 takes in both newlines.
  const size_t toolEnd = user.find("\n\n", toolLine) + 2;
  EXPECT_NE(user.substr(toolLine, toolEnd - toolLine).find("\n#time="), std::string::npos);
  expected.replace(at, recentBlocks.size(), user.substr(toolLine, toolEnd - toolLine));
  // A whole-file comparison, so any other changed byte fails the test.
  EXPECT_EQ(user, expected);
  std::vector<std::string> names;
  EXPECT_EQ(registry_->Subkeys("HKCU\\Software\\Vendor\\Tool", &names), RegStatus::kOk);
  EXPECT_TRUE(names.empty());

  // The same for "Uninstall" in the other hive.
  const std::string system = System();
  // In kSystem the first Software\Microsoft header is Gone's.
  const size_t gone = kSystem.find("[Software\\\\Microsoft");
  const size_t uninstallEnd = system.find("\n\n", gone) + 2;
  // The new block's header, up to the space before its number, names Uninstall.
  EXPECT_EQ(system.substr(gone, system.find(' ', gone) - gone),
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall]");
  // Everything before Gone and from the Wow6432Node block onward is unchanged.
  EXPECT_EQ(system, kSystem.substr(0, gone) + system.substr(gone, uninstallEnd - gone) +
                        kSystem.substr(kSystem.find("[Software\\\\Wow6432Node")));

  struct stat st {};
  ASSERT_EQ(::stat((prefix_.Root() + "/user.reg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the hive keeps its mode";
  // No temporary file of the form *.reg.* is left in the prefix after the rewrite.
  EXPECT_EQ(Snapshot(prefix_.Root()).find(".reg."), std::string::npos) << "no file left beside it";

  // The restore puts back what the backup holds, and nothing else changes.
  ASSERT_EQ(registry_->Import(saved), RegStatus::kOk);
  // A registry opened afresh reads what is on disk now, not state kept by the first registry.
  auto fresh = OpenWineRegistry(prefix_.Root());
  RegBackup after;
  for (const char* root : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
    ASSERT_EQ(fresh->Export(Key(root), &after), RegStatus::kOk);
  }
  // The restore counts as complete when each hive's measured digest, and for HKCU also its byte
  // count, equals the one taken before the deletion.
  RegEntryInfo a = MeasureSections(before, Key("HKEY_CURRENT_USER"));
  RegEntryInfo b = MeasureSections(after, Key("HKEY_CURRENT_USER"));
  EXPECT_EQ(a.digest, b.digest) << User();
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(MeasureSections(before, Key("HKEY_LOCAL_MACHINE")).digest,
            MeasureSections(after, Key("HKEY_LOCAL_MACHINE")).digest)
      << System();
}

// A hive of several megabytes is read through its own kind of buffer, and a
// key of a thousand values loses half of them in one rewrite of the file.
TEST_F(WineRegistryTest, ALargeHiveLosesManyValuesOfOneKeyInOneGo) {
  // History gets v0 to v999. The even-numbered values are deleted: 500 entries, named with an
  // uppercase V to test case-insensitive value names.
  std::string user = kUser + "\n[Software\\\\History] 1797114134\n#time=1dd8a873d3dc57e\n";
  std::vector<std::string> gone;
  std::vector<RegEntry> entries;
  for (int i = 0; i < 1000; ++i) {
    const std::string line = "\"v" + std::to_string(i) + "\"=\"C:\\\\p" + std::to_string(i) + ".exe\"\n";
    user += line;
    if (i % 2 == 0) {
      gone.push_back(line);
      entries.push_back(Value("HKCU\\Software\\History", "V" + std::to_string(i)));
    }
  }
  // Filler blocks are added until the hive passes 6 MiB (6 << 20 = 6291456 bytes).
  for (int i = 0; user.size() < (size_t{6} << 20); ++i) {
    user += "\n[Software\\\\Filler\\\\Key" + std::to_string(i % 5000) + "] 1797114134\n"
            "#time=1dd8a873d3dc57e\n\"Data\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,00,11\n";
  }
  WriteHostFile(prefix_.Root() + "/user.reg", user);
  // Reopened so that the large file is the one read.
  registry_ = OpenWineRegistry(prefix_.Root());
  RegValue value;
  ASSERT_EQ(registry_->ReadValue("HKCU\\Software\\History", "v999", &value), RegStatus::kOk);
  std::string text;
  ASSERT_TRUE(RegValueText(value, &text));
  EXPECT_EQ(text, "C:\\p999.exe");

  int backups = 0;
  RegBackup saved;
  std::vector<RegStatus> results;
  ASSERT_EQ(registry_->Delete(entries, [&](const RegBackup& b) { ++backups; saved = b; return true; },
                              &results),
            RegStatus::kOk);
  EXPECT_EQ(results, std::vector<RegStatus>(entries.size(), RegStatus::kOk));
  // One backup call for all 500 deletions, as they go in a single rewrite.
  EXPECT_EQ(backups, 1);
  EXPECT_EQ(saved.size(), entries.size());
  // The new file is the old one minus exactly the deleted lines.
  EXPECT_EQ(User(), Without(user, gone));
  // What is read afterwards is the new file, not what was read before.
  EXPECT_EQ(registry_->ReadValue("HKCU\\Software\\History", "v998", &value), RegStatus::kNotFound);
  std::vector<RegValue> values;
  ASSERT_EQ(registry_->Values("HKCU\\Software\\History", &values), RegStatus::kOk);
  ASSERT_EQ(values.size(), 500u);
  // The remaining values keep their order, and v1 is now first.
  EXPECT_EQ(values[0].name, "v1");
}

TEST_F(WineRegistryTest, NoBackupMeansNoChange) {
  std::vector<RegStatus> results;
  // A backup callback that returns false marks every entry kBackupFailed and leaves the hive byte
  // for byte unchanged.
  EXPECT_EQ(registry_->Delete({Key(kRecent), Value(kRunMru, "b")}, [](const RegBackup&) { return false; },
                              &results),
            RegStatus::kBackupFailed);
  EXPECT_EQ(results, (std::vector<RegStatus>{RegStatus::kBackupFailed, RegStatus::kBackupFailed}));
  EXPECT_EQ(User(), kUser);

  bool asked = false;
  // The assignment sets the flag and returns true. Since nothing matches, the callback is never
  // called.
  EXPECT_EQ(registry_->Delete({Key("HKCU\\Software\\Missing")}, [&](const RegBackup&) { return asked = true; },
                              &results),
            RegStatus::kOk);
  EXPECT_FALSE(asked) << "nothing to go, nothing to back up";
  EXPECT_EQ(results, std::vector<RegStatus>{RegStatus::kNotFound});
  // A whole root is refused with kNoPermission.
  EXPECT_EQ(registry_->Delete({Key("HKCU")}, [](const RegBackup&) { return true; }, &results),
            RegStatus::kNoPermission)
      << "never a whole hive";
  EXPECT_EQ(User(), kUser);
}

TEST_F(WineRegistryTest, AHiveChangedSinceTheScanIsReadAgainAndOnlyWhatStillMatchesGoes) {
  RegEntry recent = Key(kRecent);
  RegEntry mruB = Value(kRunMru, "b");
  RegEntry wine = Key("HKCU\\Software\\Wine");
  // Each entry carries the digest measured now, as a scan would record it.
  for (RegEntry* entry : {&recent, &mruB, &wine}) {
    RegEntryInfo info;
    ASSERT_EQ(registry_->Measure(*entry, &info), RegStatus::kOk);
    entry->digest = info.digest;
  }
  // Meanwhile Wine wrote the hive again: Recent got a new value, Wine is gone.
  std::string changed = kUser;
  // File2 goes into Recent before Count, so Recent's digest changes.
  changed.insert(changed.find("\"Count\""), "\"File2\"=\"C:\\\\new.txt\"\n");
  // Cuts from the newline before the Wine header to the end; the appended newline leaves a blank
  // line at the end of the file.
  changed.erase(changed.find("\n[Software\\\\Wine]"));
  changed += "\n";
  WriteHostFile(prefix_.Root() + "/user.reg", changed);

  std::vector<RegStatus> results;
  RegBackup saved;
  EXPECT_EQ(registry_->Delete({recent, mruB, wine}, [&](const RegBackup& b) { saved = b; return true; },
                              &results),
            RegStatus::kChanged);
  // Recent no longer matches its digest, b still matches, and Wine has vanished. The overall
  // status is kChanged, and only b is backed up and removed.
  EXPECT_EQ(results, (std::vector<RegStatus>{RegStatus::kChanged, RegStatus::kOk, RegStatus::kNotFound}));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(User(), Without(changed, {"\"b\"=\"regedit\\\\1\"\n"}));
}

TEST_F(WineRegistryTest, BrokenHivesSayWhyAndAreNeverWritten) {
  const struct {
    std::string bytes;
    RegStatus status;
  } cases[] = {
      {"REGEDIT4\n", RegStatus::kNotWineHive},
      {kUser.substr(0, kUser.size() - 5), RegStatus::kTruncated},
      {kUser + "[Software\\\\Bad] 1\n\"v\"=\"\xc3\x28\"\n", RegStatus::kInvalidUtf8},
  };
  // For each broken hive, reading, deleting and importing all report its status, and the file
  // stays as written. system.reg is intact, so HKLM still reads.
  for (const auto& c : cases) {
    WriteHostFile(prefix_.Root() + "/user.reg", c.bytes);
    auto registry = OpenWineRegistry(prefix_.Root());
    std::vector<std::string> names;
    EXPECT_EQ(registry->Subkeys("HKCU\\Software", &names), c.status);
    std::vector<RegStatus> results;
    EXPECT_EQ(registry->Delete({Key(kRecent)}, [](const RegBackup&) { return true; }, &results), c.status);
    EXPECT_EQ(registry->Import({RegSection{"HKCU\\Software\\New", {RegDwordValue("v", 1)}}}), c.status);
    EXPECT_EQ(User(), c.bytes);
    EXPECT_EQ(registry->Subkeys("HKLM\\Software", &names), RegStatus::kOk) << "the other hive reads";
  }
  ::chmod((prefix_.Root() + "/user.reg").c_str(), 0);
  if (::geteuid() != 0) {
    std::vector<std::string> names;
    EXPECT_EQ(OpenWineRegistry(prefix_.Root())->Subkeys("HKCU\\Software", &names), RegStatus::kUnreadable);
  }
}

TEST_F(WineRegistryTest, NothingIsWrittenWhileWineRuns) {
  // As wineserver does: the prefix folder stays open for the server's life.
  testing::FolderHeldOpen server(prefix_.Root());
  ASSERT_TRUE(server.Held());

  EXPECT_EQ(registry_->Writable(), RegStatus::kWineRunning);
  std::vector<RegStatus> results;
  bool asked = false;
  // Delete refuses before building a backup, so the callback is never asked.
  EXPECT_EQ(registry_->Delete({Key(kRecent)}, [&](const RegBackup&) { return asked = true; }, &results),
            RegStatus::kWineRunning);
  EXPECT_EQ(results, std::vector<RegStatus>{RegStatus::kWineRunning});
  EXPECT_FALSE(asked);
  EXPECT_EQ(registry_->Import({RegSection{"HKCU\\Software\\New", {RegDwordValue("v", 1)}}}),
            RegStatus::kWineRunning);
  std::vector<std::string> names;
  EXPECT_EQ(registry_->Subkeys("HKCU\\Software", &names), RegStatus::kOk) << "reading is fine";
  EXPECT_EQ(RegStatusText(RegStatus::kWineRunning), "【正在使用】Wine 正在运行");

  // Once the folder is released, writing is allowed again, and nothing was written while it was
  // held.
  server.Release();
  EXPECT_EQ(User(), kUser);
  EXPECT_EQ(registry_->Writable(), RegStatus::kOk);
}

TEST_F(WineRegistryTest, RestoreMakesKeysAndReplacesValuesInPlace) {
  // The last section names the Wine key again in lowercase. Its Version value is applied after the
  // first section's and wins. The Top section is empty and still creates its key.
  RegBackup backup = {
      RegSection{"HKCU\\Software\\Wine", {RegStringValue("Version", kRegSz, "win7"),
                                           RegStringValue("New \"one\"", kRegExpandSz, "%TEMP%\\é")}},
      RegSection{"HKCU\\Software\\Vendor\\Fresh\\Sub", {RegDwordValue("n", 7)}},
      RegSection{"HKEY_LOCAL_MACHINE\\Software\\Top", {}},
      RegSection{"HKCU\\software\\wine", {RegStringValue("Version", kRegSz, "win8")}},
  };
  ASSERT_EQ(registry_->Import(backup), RegStatus::kOk);
  const std::string user = User();
  // Version is replaced in its own line, and the new REG_EXPAND_SZ value follows it, written as
  // str(2) with its quotes escaped and the non-ASCII character as a \x escape.
  EXPECT_NE(user.find("\"Version\"=\"win8\"\n\"New \\\"one\\\"\"=str(2):\"%TEMP%\\\\\\xe9\"\n"),
            std::string::npos)
      << "replaced where it stood, the new one after it, the later section winning: " << user;
  EXPECT_EQ(user.find("win10"), std::string::npos);

  auto fresh = OpenWineRegistry(prefix_.Root());
  RegValue value;
  // Fresh and Sub did not exist before; the import creates them, and the dword reads back as four
  // little-endian bytes.
  ASSERT_EQ(fresh->ReadValue("HKCU\\Software\\Vendor\\Fresh\\Sub", "n", &value), RegStatus::kOk) << user;
  EXPECT_EQ(value.data, std::string("\7\0\0\0", 4));
  std::vector<std::string> names;
  ASSERT_EQ(fresh->Subkeys("HKCU\\Software\\Vendor", &names), RegStatus::kOk);
  // The expected lists are in name order, so the new Top sits between Microsoft and Wow6432Node.
  EXPECT_EQ(names, (std::vector<std::string>{"Fresh", "Tool"}));
  ASSERT_EQ(fresh->Subkeys("HKLM\\Software", &names), RegStatus::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"Microsoft", "Top", "Wow6432Node"}));
  // The untouched keys stay byte for byte.
  EXPECT_NE(user.find(kUser.substr(kUser.find("[Software\\\\Microsoft"),
                                   kUser.find("[Software\\\\Wine]") - kUser.find("[Software\\\\Microsoft"))),
            std::string::npos);
}

}  // namespace
}  // namespace qm::testing
