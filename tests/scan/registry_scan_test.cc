// Registry rules over hives written here into a temporary prefix: what each
// token takes, which references count as gone (and that every doubt stays),
// the rows' sizes and ticks, a hive that cannot be read, and the shipped
// rules finding exactly the junk of a prefix.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/rules_decoder.h"
#include "scan/registry_refs.h"
#include "scan/registry_scanner.h"
#include "scan/scan_pass.h"
#include "support/temp_prefix.h"
#include "scan_fixture.h"

namespace qm::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// The CurrentVersion key as written inside a Wine hive, where each path separator is a doubled
// backslash.
constexpr char kCurrentVersion[] = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion";

// A Wine hive of the given blocks ("[Key\\\\Path] 0" lines and their values).
std::string Hive(const std::string& blocks) {
  // This is the header the hive reader accepts; a REGEDIT4 file is reported as kNotWineHive in a
  // later test.
  return "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\n\n#arch=win64\n\n" + blocks;
}

std::string Block(const std::string& key, const std::string& values) {
  // Each block is a key line with a stamp, a #time line, its value lines, and a blank line that
  // ends it.
  return "[" + key + "] 1797114134\n#time=1dd8a873d3dc57e\n" + values + "\n";
}

// Adds hive writing and entry listing to ScanTest, whose state, prefix, platform, view and scan
// objects every test here uses.
class RegistryScanTest : public ScanTest {
 protected:
  RegistryScanTest() {
    state.SystemInfo = {.UserName = "alice", .WindowsDirectory = "C:\\windows",
                        .SystemDirectory = "C:\\windows\\system32"};
    // These files exist so that references to kept.exe and rundll32.exe resolve as present.
    prefix.File("C:\\Program Files\\Kept App\\kept.exe", "x");
    prefix.File("C:\\windows\\system32\\rundll32.exe", "x");
  }

  // Call this before evaluating any rule. It writes both hive files into the prefix root and
  // attaches the opened registry to the platform; an empty argument gives a hive with only its
  // header.
  void Hives(const std::string& user, const std::string& system) {
    WriteHostFile(prefix.Root() + "/user.reg", Hive(user));
    WriteHostFile(prefix.Root() + "/system.reg", Hive(system));
    platform->SetRegistry(OpenWineRegistry(prefix.Root()), RegStatus::kOk, "test");
  }

  // "key" for a whole key, "key:value" for a value, of every registered entry.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (const RegEntry& entry : state.RegistryItems) {
      // The default value has an empty name, so its entry reads "key:".
      out.push_back(entry.wholeKey ? entry.key : entry.key + ":" + entry.value);
    }
    return out;
  }
};

// A command counts as missing only when its path lies in the prefix and is checkably absent.
// Unquoted paths with spaces still resolve to the existing file before the arguments, and an icon
// index after a comma is dropped. Unknown variables, bare program names, UNC paths, absent drives,
// the system directory, a rundll32 line naming a gone DLL, wildcards, an unclosed quote and blank
// text all stay in doubt.
TEST_F(RegistryScanTest, ReferencesAreGoneOnlyWithoutDoubt) {
  Hives("", Block(kCurrentVersion, "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"));
  // APPS refers to ProgramFiles in a different case, which exercises both nested and
  // case-insensitive expansion.
  const RegEnvironment environment = {{"PROGRAMFILES", "C:\\Program Files"},
                                      {"APPS", "%ProgramFiles%\\Kept App"}};
  const struct {
    const char* command;
    RefState state;
  } cases[] = {
      {R"("C:\Program Files\Gone App\gone.exe" /min)", RefState::kMissing},
      {R"("C:\Program Files\Kept App\kept.exe" /min)", RefState::kPresent},
      {R"(C:\Program Files\Kept App\kept.exe /min --x)", RefState::kPresent},
      {R"(C:\Program Files\Gone App\gone.exe /min)", RefState::kMissing},
      {R"(C:\Program Files\Kept App)", RefState::kPresent},
      {R"(C:\Program Files\Gone App\)", RefState::kMissing},
      {R"(C:\Program Files\Kept App\kept.exe,0)", RefState::kPresent},
      {R"("C:\Program Files\Gone App\gone.exe",-101)", RefState::kMissing},
      {R"(%ProgramFiles%\Gone App\gone.exe)", RefState::kMissing},
      {R"(%apps%\kept.exe)", RefState::kPresent},
      {R"(%NoSuchVariable%\gone.exe)", RefState::kDoubt},
      {"MsiExec.exe /X{12345678-1234-1234-1234-123456789012}", RefState::kDoubt},
      {R"(\\server\share\gone.exe)", RefState::kDoubt},
      {R"(D:\Gone\gone.exe)", RefState::kDoubt},  // no drive D: here
      {R"(C:\windows\system32\gone.exe)", RefState::kDoubt},
      {R"(C:\WINDOWS\system32\rundll32.exe C:\Gone\x.dll,Run)", RefState::kDoubt},
      {R"(C:\Gone\*.exe)", RefState::kDoubt},
      {R"("C:\Gone\unterminated.exe)", RefState::kDoubt},
      {"   ", RefState::kDoubt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandState(*platform, state.SystemInfo, environment, c.command), c.state) << c.command;
  }
  // A value name made of a path plus a suffix such as .FriendlyAppName is judged by the path
  // before the suffix. A resource reference like "@shell32.dll,-100" stays in doubt.
  EXPECT_EQ(NamedPathState(*platform, state.SystemInfo, R"(C:\Gone\app.exe.FriendlyAppName)"),
            RefState::kMissing);
  EXPECT_EQ(NamedPathState(*platform, state.SystemInfo,
                           R"(C:\Program Files\Kept App\kept.exe.ApplicationCompany)"),
            RefState::kPresent);
  EXPECT_EQ(NamedPathState(*platform, state.SystemInfo, "@shell32.dll,-100"), RefState::kDoubt);
}

TEST_F(RegistryScanTest, EnvironmentComesFromTheHives) {
  // The user's TEMP, an expandable str(2) value built on USERPROFILE, wins over the machine's
  // TEMP. ComSpec expands SystemRoot to the Windows directory, and ProgramFiles comes from
  // ProgramFilesDir.
  Hives(Block("Environment", "\"TEMP\"=str(2):\"%USERPROFILE%\\\\Temp\"\n"),
        Block(std::string(kCurrentVersion), "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n") +
            Block("System\\\\CurrentControlSet\\\\Control\\\\Session Manager\\\\Environment",
                  "\"TEMP\"=\"C:\\\\machine\"\n\"ComSpec\"=\"%SystemRoot%\\\\system32\\\\cmd.exe\"\n"));
  const RegEnvironment environment = ReadRegEnvironment(*platform->GetRegistry(), state.SystemInfo);
  std::string expanded;
  // Variable names match case-insensitively, and the text between them, '|' here, is kept.
  ASSERT_TRUE(ExpandRegText("%temp%|%ComSpec%|%ProgramFiles%", environment, &expanded));
  EXPECT_EQ(expanded, R"(C:\Users\alice\Temp|C:\windows\system32\cmd.exe|C:\Program Files)");
  // A single undefined variable makes the whole expansion fail.
  EXPECT_FALSE(ExpandRegText("%APPDATA%", environment, &expanded));  // no shell folders here
}

// A pattern before a token selects names, and "*" also takes the unnamed default value. <RSELF>
// takes the whole key and swallows the other tokens of its rule. Repeated tokens give one entry,
// file tokens such as <SFIL> are ignored, and a missing key gives neither entries nor a row. The
// GONE tokens take only what is surely missing: the MsiExec command is in doubt, and a DWORD is no
// command at all.
TEST_F(RegistryScanTest, EachTokenTakesItsEntries) {
  const std::string user =
      Block("Software\\\\T", "@=\"default\"\n\"a1\"=\"x\"\n\"a2\"=dword:00000001\n\"b\"=\"y\"\n") +
      Block("Software\\\\T\\\\Sub1", "\"v\"=\"1\"\n") + Block("Software\\\\T\\\\Sub2", "") +
      Block("Software\\\\T\\\\Other", "") +
      Block("Software\\\\Run",
            "\"gone\"=\"\\\"C:\\\\Gone\\\\g.exe\\\" -x\"\n\"kept\"=\"C:\\\\Program Files\\\\Kept "
            "App\\\\kept.exe\"\n\"msi\"=\"MsiExec.exe /X{1}\"\n\"num\"=dword:00000001\n") +
      Block("Software\\\\Mui",
            "\"C:\\\\Gone\\\\g.exe.FriendlyAppName\"=\"G\"\n\"C:\\\\Program Files\\\\Kept "
            "App\\\\kept.exe.FriendlyAppName\"=\"K\"\n") +
      Block("Software\\\\Un\\\\Gone", "\"InstallLocation\"=\"C:\\\\Gone\"\n"
                                       "\"UninstallString\"=\"C:\\\\Program Files\\\\Kept App\\\\kept.exe\"\n") +
      Block("Software\\\\Un\\\\Kept", "\"InstallLocation\"=\"C:\\\\Program Files\\\\Kept App\"\n") +
      Block("Software\\\\Un\\\\NoLocation", "\"InstallLocation\"=\"\"\n"
                                             "\"UninstallString\"=\"C:\\\\Gone\\\\unins.exe\"\n"
                                             "\"DisplayIcon\"=\"C:\\\\Gone\\\\g.exe,0\"\n") +
      Block("Software\\\\Un\\\\HalfGone", "\"UninstallString\"=\"C:\\\\Gone\\\\unins.exe\"\n"
                                           "\"DisplayIcon\"=\"C:\\\\Program Files\\\\Kept App\\\\kept.exe\"\n") +
      Block("Software\\\\Un\\\\Msi", "\"UninstallString\"=\"MsiExec.exe /X{1}\"\n") +
      Block("Software\\\\Un\\\\Nothing", "\"DisplayName\"=\"N\"\n");
  Hives(user, "");
  const std::string t = "HKEY_CURRENT_USER\\Software\\T";
  const std::string un = "HKEY_CURRENT_USER\\Software\\Un";
  // For <RKEYGONE>, ';' separates alternatives tried in turn, and an empty value counts as absent.
  // Gone is taken on its missing InstallLocation despite a present UninstallString, and NoLocation
  // falls through to its two gone values. HalfGone stays because its DisplayIcon is present, and
  // keys with none of the named values stay too.
  const struct {
    const char* path;
    const char* rule;
    std::vector<std::string> entries;
  } cases[] = {
      {"HKCU\\Software\\T", "a*<RVAL>", {t + ":a1", t + ":a2"}},
      {"HKCU\\Software\\T", "*<RVAL>", {t + ":", t + ":a1", t + ":a2", t + ":b"}},
      {"HKCU\\Software\\T", "Sub*<RKEY>", {t + "\\Sub1", t + "\\Sub2"}},
      {"HKCU\\Software\\T", "<RSELF>", {t}},
      {"HKCU\\Software\\T", "<RSELF>|*<RVAL>|*<RKEY>", {t}},
      {"HKCU\\Software\\T", "b<RVAL>|b<RVAL>|*.txt<SFIL>", {t + ":b"}},
      {"HKCU\\Software\\Missing", "*<RVAL>|<RSELF>", {}},
      {"HKCU\\Software\\Run", "*<RVALGONE>", {"HKEY_CURRENT_USER\\Software\\Run:gone"}},
      {"HKCU\\Software\\Mui", "*<RNAMEGONE>",
       {"HKEY_CURRENT_USER\\Software\\Mui:C:\\Gone\\g.exe.FriendlyAppName"}},
      {"HKCU\\Software\\Un", "*<RKEYGONE>InstallLocation;UninstallString,DisplayIcon",
       {un + "\\Gone", un + "\\NoLocation"}},
      {"HKCU\\Software\\Un", "*<RKEYGONE>UninstallString", {un + "\\NoLocation", un + "\\HalfGone"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.rule);
    // State accumulates across evaluations, so each case starts from empty items and rows.
    state.RegistryItems.clear();
    state.ResultRows.clear();
    // The JunkRule fields are the row name, the key path, the rule and the default tick.
    EvaluateRegistryRule(scan, JunkRule{"注册表", c.path, c.rule, 1});
    EXPECT_THAT(Entries(), UnorderedElementsAreArray(c.entries));
    // One rule gives at most one row however many entries it takes, and no row when it takes
    // nothing.
    ASSERT_EQ(state.ResultRows.size(), c.entries.empty() ? 0u : 1u);
    if (!c.entries.empty()) {
      EXPECT_TRUE(state.ResultRows[0].Registry);
      EXPECT_EQ(state.ResultRows[0].Path, RegKeyPath(c.path));
      // Every taken entry carries a nonzero digest.
      for (const RegEntry& entry : state.RegistryItems) EXPECT_NE(entry.digest, 0u);
    }
  }
}

// Keys on the keep list stay as kept paths do: the row of a kept key (or of
// a key inside one) offers nothing, and entries that would take a kept key,
// or lie in one, are not taken; either row stays unticked saying why.
TEST_F(RegistryScanTest, KeysOnTheKeepListStay) {
  // Sub2 has no values of its own but holds Deep, so keeping Deep must stop Sub2 from being taken.
  Hives(Block("Software\\\\T", "\"a\"=\"x\"\n\"b\"=\"y\"\n") + Block("Software\\\\T\\\\Sub1", "\"v\"=\"1\"\n") +
            Block("Software\\\\T\\\\Sub2\\\\Deep", "\"w\"=\"2\"\n"),
        "");
  const std::string t = "HKEY_CURRENT_USER\\Software\\T";
  // Host paths and unrelated keys on the list change nothing. Matching ignores case, accepts the
  // short hive name and a trailing backslash, and goes by whole path parts, so "\Sub" keeps
  // neither Sub1 nor Sub2. A kept ancestor keeps the whole row, while a kept descendant or value
  // removes only the entry that would take it.
  const struct {
    std::vector<std::string> keep;
    const char* rule;
    std::vector<std::string> entries;
    bool kept;
  } cases[] = {
      {{"/home/alice/x", "HKCU\\Software\\Other"}, "*<RVAL>|*<RKEY>",
       {t + ":a", t + ":b", t + "\\Sub1", t + "\\Sub2"}, false},
      {{"hkcu\\SOFTWARE\\t"}, "*<RVAL>|*<RKEY>", {}, true},
      {{"HKEY_CURRENT_USER\\Software"}, "<RSELF>", {}, true},
      {{t + "\\Sub2\\Deep"}, "*<RKEY>", {t + "\\Sub1"}, true},
      {{t + "\\Sub1\\"}, "*<RVAL>|*<RKEY>", {t + ":a", t + ":b", t + "\\Sub2"}, true},
      {{t + "\\b"}, "*<RVAL>", {t + ":a"}, true},
      {{t + "\\Sub"}, "*<RKEY>", {t + "\\Sub1", t + "\\Sub2"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep.back() + " " + c.rule);
    state.RegistryItems.clear();
    state.ResultRows.clear();
    // The keep list is replaced for each case so that no earlier entry leaks in.
    state.KeepList = c.keep;
    // Rows are cleared and the call count is noted, so only this evaluation's view calls are
    // counted below.
    view.DeleteAllRows();
    const size_t before = view.Calls().size();
    EvaluateRegistryRule(scan, JunkRule{"注册表", "HKCU\\Software\\T", c.rule, 1});
    const std::vector<std::string> all = view.Calls();
    const std::vector<std::string> calls(all.begin() + static_cast<ptrdiff_t>(before), all.end());
    EXPECT_THAT(Entries(), UnorderedElementsAreArray(c.entries));
    ASSERT_EQ(state.ResultRows.size(), 1u);
    const ResultRow& row = state.ResultRows[0];
    EXPECT_TRUE(row.Registry);
    EXPECT_EQ(row.Kept, c.kept);
    EXPECT_EQ(row.Ticked, !c.kept);
    // The count covers only the entries still taken, not those the keep list removed.
    EXPECT_EQ(row.ItemCount, c.entries.size());
    EXPECT_EQ(row.Path, t);
    // The kept reason reaches the view exactly once, for row 0, and only when something was kept.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reason 0 【已保留】"), c.kept ? 1 : 0);
  }
}

// Sizes as Windows counts them: UTF-16 names and the data bytes, key names
// of a whole key too.
TEST_F(RegistryScanTest, RowsAreSizedAndTickedByTheirRule) {
  Hives(Block("Software\\\\T", "\"ab\"=\"xyz\"\n\"n\"=dword:00000001\n") +
            Block("Software\\\\T\\\\K\\x4e2d", "\"v\"=hex:01,02\n"),
        "");
  // The last JunkRule field sets the row's first tick: 1 ticks it, 0 leaves it unticked, and the
  // view receives matching "tick" calls.
  EvaluateRegistryRule(scan, JunkRule{"值", "HKCU\\Software\\T", "*<RVAL>", 1});
  EvaluateRegistryRule(scan, JunkRule{"键", "HKCU\\Software\\T", "*<RKEY>", 0});
  ASSERT_EQ(state.ResultRows.size(), 2u);
  EXPECT_EQ(state.ResultRows[0].Bytes, (4 + 8) + (2 + 4));  // "ab" + "xyz\0", "n" + a DWORD
  EXPECT_EQ(state.ResultRows[1].Bytes, 4 + (2 + 2));        // "K中", "v" + two bytes
  EXPECT_TRUE(state.ResultRows[0].Ticked);
  EXPECT_FALSE(state.ResultRows[1].Ticked);
  // 18 bytes from the first row plus 8 from the second.
  EXPECT_EQ(state.ScanTotalBytes, 26);
  // The third view column holds the row's full key path.
  EXPECT_EQ(view.Rows()[0][2], "HKEY_CURRENT_USER\\Software\\T");
  EXPECT_THAT(view.Calls(), ::testing::Contains("tick 0 1"));
  EXPECT_THAT(view.Calls(), ::testing::Contains("tick 1 0"));
}

TEST_F(RegistryScanTest, AHiveThatCannotBeReadShowsWhyAndOffersNothing) {
  // A REGEDIT4 export is not a Wine hive, so the resulting row reports kNotWineHive instead of
  // offering entries.
  WriteHostFile(prefix.Root() + "/user.reg", "REGEDIT4\n[HKEY_CURRENT_USER\\T]\n\"a\"=\"b\"\n");
  platform->SetRegistry(OpenWineRegistry(prefix.Root()), RegStatus::kOk, "test");
  // Even with nothing readable, the rule still produces one row: zero items, unticked, with the
  // status text as its reason.
  EvaluateRegistryRule(scan, JunkRule{"值", "HKCU\\T", "*<RVAL>", 1});
  ASSERT_EQ(state.ResultRows.size(), 1u);
  EXPECT_EQ(state.ResultRows[0].ItemCount, 0u);
  EXPECT_FALSE(state.ResultRows[0].Ticked);
  EXPECT_EQ(state.ResultRows[0].Reason, RegStatusText(RegStatus::kNotWineHive));
  EXPECT_THAT(view.Calls(), ::testing::Contains("reason 0 " + RegStatusText(RegStatus::kNotWineHive)));
}

// Hives is never called here, so the platform has no registry: the rule is skipped without a row
// or any view call.
TEST_F(RegistryScanTest, APlaceWithoutARegistryHasNoRegistryRows) {
  EvaluateRegistryRule(scan, JunkRule{"值", "HKCU\\T", "*<RVAL>", 1});
  EXPECT_TRUE(state.ResultRows.empty());
  EXPECT_TRUE(view.Calls().empty());
}

TEST(RegistryPathTest, WowStandsForBothViews) {
  // <WOW> yields the plain path first and the Wow6432Node path second. Short hive names expand to
  // full ones regardless of case, and a trailing backslash is dropped.
  EXPECT_THAT(ExpandRegistryPath("HKLM\\Software\\<WOW>Microsoft\\X"),
              ElementsAre("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\X",
                          "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\X"));
  EXPECT_THAT(ExpandRegistryPath("hkcu\\Software\\X\\"), ElementsAre("HKEY_CURRENT_USER\\Software\\X"));
  EXPECT_TRUE(IsRegistryPath("HKCU\\Software"));
  EXPECT_TRUE(IsRegistryPath("HKEY_LOCAL_MACHINE\\Software"));
  // A hive name counts only at the very start, so a drive path containing HKCU and a placeholder
  // path are not registry paths.
  EXPECT_FALSE(IsRegistryPath("C:\\HKCU\\"));
  EXPECT_FALSE(IsRegistryPath("<USER>\\AppData\\"));
}

// The shipped rules over a prefix with junk for each kind of rule beside
// what must stay: exactly the junk, traces ticked, broken references not.
TEST_F(RegistryScanTest, ShippedRulesFindExactlyThePrefixJunk) {
  // Junk for each rule kind sits beside entries that must stay: the Kept Run value and App Paths
  // entry, the KeptApp key, the MsiExec uninstall key whose reference stays in doubt, and Wine's
  // own Explorer settings.
  const std::string explorer = std::string(kCurrentVersion) + "\\\\Explorer";
  const std::string user =
      Block(explorer + "\\\\RunMRU", "\"a\"=\"notepad\\\\1\"\n\"MRUList\"=\"a\"\n") +
      Block(explorer + "\\\\RecentDocs", "\"0\"=hex:41,00\n") +
      Block(explorer + "\\\\RecentDocs\\\\.txt", "\"0\"=hex:41,00\n") +
      Block(explorer + "\\\\UserAssist\\\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\\\Count",
            "\"HRZR_PGYFRFFVBA\"=hex:00\n") +
      Block(std::string(kCurrentVersion) + "\\\\Run",
            "\"Gone\"=\"\\\"C:\\\\Program Files\\\\Gone App\\\\gone.exe\\\" /min\"\n"
            "\"Kept\"=\"C:\\\\Program Files\\\\Kept App\\\\kept.exe /min\"\n") +
      Block("Software\\\\Wine\\\\Explorer", "\"Desktop\"=\"Default\"\n");
  // Old32's uninstaller under Wow6432Node does not exist in the prefix, so that view gets its own
  // row.
  const std::string system =
      Block(std::string(kCurrentVersion), "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n") +
      Block(std::string(kCurrentVersion) + "\\\\App Paths\\\\gone.exe",
            "@=\"%ProgramFiles%\\\\Gone App\\\\gone.exe\"\n") +
      Block(std::string(kCurrentVersion) + "\\\\App Paths\\\\kept.exe",
            "@=\"C:\\\\Program Files\\\\Kept App\\\\kept.exe\"\n") +
      Block(std::string(kCurrentVersion) + "\\\\Uninstall\\\\GoneApp",
            "\"InstallLocation\"=\"C:\\\\Program Files\\\\Gone App\"\n") +
      Block(std::string(kCurrentVersion) + "\\\\Uninstall\\\\KeptApp",
            "\"InstallLocation\"=\"C:\\\\Program Files\\\\Kept App\"\n") +
      Block(std::string(kCurrentVersion) + "\\\\Uninstall\\\\{GUID}",
            "\"UninstallString\"=\"MsiExec.exe /X{GUID}\"\n") +
      Block("Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Old32",
            "\"UninstallString\"=\"C:\\\\Program Files\\\\Old32\\\\unins000.exe\"\n");
  Hives(user, system);
  state.RulesKey = EmbeddedRulesKey();
  // Only the registry category is ticked, so every row must be a registry row.
  state.CategoryFlags = {0, 1, 0, 0};
  ScanPass(state, *platform, view, EmbeddedRulesBlob());

  const std::string hkcu = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\";
  const std::string hklm = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\";
  std::vector<std::string> rows;
  for (const ResultRow& row : state.ResultRows) {
    EXPECT_TRUE(row.Registry);
    rows.push_back(row.Type + " " + row.Path + " " + std::to_string(row.ItemCount) + " " +
                   (row.Ticked ? "1" : "0"));
  }
  // RunMRU's two values, and RecentDocs's one value plus its .txt subkey, give the counts of 2.
  // Each broken-reference row takes a single key or value; the kept and doubtful ones stay.
  EXPECT_THAT(rows, ElementsAre("运行对话框记录 " + hkcu + "Explorer\\RunMRU 2 1",
                                "最近使用的文档 " + hkcu + "Explorer\\RecentDocs 2 1",
                                "UserAssist 程序使用记录 " + hkcu +
                                    "Explorer\\UserAssist\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\Count 1 0",
                                "失效的卸载信息 " + hklm + "Uninstall 1 0",
                                "失效的卸载信息 HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\"
                                "Windows\\CurrentVersion\\Uninstall 1 0",
                                "失效的程序路径 " + hklm + "App Paths 1 0",
                                "失效的启动项 " + hkcu + "Run 1 0"));
  // A superset check is used because only the presence of the broken references among the taken
  // entries is required.
  EXPECT_THAT(Entries(), ::testing::IsSupersetOf({hklm + "Uninstall\\GoneApp", hklm + "App Paths\\gone.exe",
                                                  hkcu + "Run:Gone"}));

  // Two tiers: traces ticked at first (UserAssist not), broken references not.
  for (int group = 0; group < state.RulesDocument.GroupCount(kRegistryJunk); ++group) {
    std::vector<JunkRule> records;
    ASSERT_TRUE(state.RulesDocument.ReadGroupRules(kRegistryJunk, group, records));
    for (const JunkRule& record : records) {
      EXPECT_TRUE(IsRegistryPath(record.Path)) << record.Path;
      const bool broken = record.Rule.find("<RKEYGONE>") != std::string::npos ||
                          record.Rule.find("<RVALGONE>") != std::string::npos;
      const bool userAssist = record.Path.find("\\UserAssist\\") != std::string::npos;
      // Broken-reference rules and UserAssist start unticked; all other traces start ticked.
      EXPECT_EQ(record.Defaylt, broken || userAssist ? 0 : 1) << record.Name;
    }
  }
}

}  // namespace
}  // namespace qm::testing
