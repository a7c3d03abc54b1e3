// Registry junk on a prefix made by Wine itself: `wine reg add` puts in MRU
// lists, uninstall entries, Run values and App Paths of programs that are
// gone and of programs that are there; the scan shows exactly the junk, the
// clean removes exactly it (checked with `wine reg query` and line by line in
// the hives), the backup brings back a registry whose `wine regedit /E`
// export equals the one taken before, and `wine regedit /S` imports the same
// backup. While a wineserver runs for the prefix the registry rows stay and
// the hives are untouched, as the file rows still clean.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "clean/clean_pass.h"
#include "clean/registry_restore.h"
#include "rules/rules_decoder.h"
#include "scan/scan_pass.h"
#include "support/recording_view.h"
#include "support/scoped_env.h"
#include "support/temp_prefix.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

std::string Program(std::initializer_list<const char*> candidates) {
  for (const char* candidate : candidates) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A regedit export as sections, each with its lines sorted: Wine keeps
// subkeys in name order but values in the order they were set, and a restore
// adds values after those that stayed.
std::map<std::string, std::multiset<std::string>> Sections(const std::string& utf16) {
  std::string text;
  const std::string body = utf16.size() >= 2 ? utf16.substr(2) : utf16;  // the byte order mark
  EXPECT_TRUE(FromUtf16Le(body, &text));
  std::map<std::string, std::multiset<std::string>> sections;
  std::string current;
  for (std::string line : Lines(text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      current = line;
      sections[current];
    } else if (!line.empty()) {
      sections[current].insert(line);
    }
  }
  return sections;
}

// The lines of `before` missing from `after`, when `after` is `before` with
// whole lines taken out and nothing else changed; false otherwise.
bool Removed(const std::vector<std::string>& before, const std::vector<std::string>& after,
             std::vector<std::string>* gone) {
  size_t kept = 0;
  for (const std::string& line : before) {
    if (kept < after.size() && after[kept] == line) {
      ++kept;
    } else {
      gone->push_back(line);
    }
  }
  return kept == after.size();
}

class RegistryPrefixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_ = Program({"/usr/lib/wine/wine64", "/usr/bin/wine64"});
    wineserver_ = Program({"/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver", "/usr/bin/wineserver"});
    if (wine_.empty() || wineserver_.empty()) {
      GTEST_SKIP() << "Wine is not installed: this test needs a prefix made by Wine itself; "
                      "scripts/test.sh installs Debian's wine64";
    }
    work_ = testing::MakeTempFolder();
    prefix_ = work_ + "/pfx";
    fs::create_directories(prefix_);
    fs::create_directories(work_ + "/home");
    fs::create_directories(work_ + "/data");
    env_ = "HOME=" + Quoted(work_ + "/home") + " WINEPREFIX=" + Quoted(prefix_) +
           " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe=' DISPLAY= WAYLAND_DISPLAY= ";
    ASSERT_TRUE(Wine("wineboot --init"));
    driveC_ = Platform::ReadDriveMap(prefix_).at('C');
    fs::create_directories(driveC_ + "/Program Files/Kept App");
    std::ofstream(driveC_ + "/Program Files/Kept App/kept.exe") << "MZ";
    const std::string cv = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion";
    const std::string lm = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion";
    const std::string adds[] = {
        "reg add '" + cv + "\\Explorer\\RunMRU' /v a /d 'notepad\\1' /f",
        "reg add '" + cv + "\\Explorer\\RunMRU' /v MRUList /d a /f",
        "reg add '" + cv + "\\Explorer\\TypedPaths' /v url1 /d 'C:\\users' /f",
        "reg add '" + cv + "\\Uninstall\\GoneApp' /v InstallLocation /d 'C:\\Program Files\\Gone App' /f",
        "reg add '" + cv + "\\Uninstall\\GoneApp' /v DisplayName /d 'Gone App' /f",
        "reg add '" + cv + "\\Uninstall\\KeptApp' /v InstallLocation /d 'C:\\Program Files\\Kept App' /f",
        "reg add '" + cv + "\\Run' /v GoneRun /d '\"C:\\Program Files\\Gone App\\gone.exe\" /min' /f",
        "reg add '" + cv + "\\Run' /v KeptRun /d 'C:\\Program Files\\Kept App\\kept.exe /min' /f",
        "reg add '" + lm + "\\App Paths\\gone.exe' /ve /d 'C:\\Program Files\\Gone App\\gone.exe' /f",
        "reg add '" + lm + "\\App Paths\\kept.exe' /ve /d 'C:\\Program Files\\Kept App\\kept.exe' /f",
    };
    std::string script;
    for (const std::string& add : adds) script += (script.empty() ? "" : " && ") + Command(add);
    ASSERT_TRUE(Server(script)) << "wine reg add failed";
  }

  void TearDown() override {
    if (!work_.empty()) {
      std::system((env_ + Quoted(wineserver_) + " -k >/dev/null 2>&1").c_str());
      testing::RemoveHostTree(work_);
    }
  }

  std::string Command(const std::string& arguments) const {
    return env_ + "timeout 300 " + Quoted(wine_) + " " + arguments + " >/dev/null 2>&1";
  }
  // Runs `script` with a persistent server for the prefix, stopped after it
  // (which writes the hives out), as `wineserver -w` would wait for.
  bool Server(const std::string& script) const {
    const std::string command = env_ + Quoted(wineserver_) + " -p >/dev/null 2>&1 && (" + script +
                                "); status=$?; " + env_ + Quoted(wineserver_) + " -k >/dev/null 2>&1; " +
                                env_ + Quoted(wineserver_) + " -w >/dev/null 2>&1; exit $status";
    return std::system(command.c_str()) == 0;
  }
  bool Wine(const std::string& arguments) const { return Server(Command(arguments)); }
  bool Query(const std::string& key, const std::string& value) const {
    return Wine("reg query '" + key + "'" + (value.empty() ? "" : " /v " + value));
  }
  std::string Export(const std::string& name) const {
    const std::string file = work_ + "/" + name;
    EXPECT_TRUE(Wine("regedit /E " + Quoted(file)));
    return ReadAll(file);
  }

  std::unique_ptr<Platform> OpenPlatform() const {
    std::unique_ptr<Platform> platform = Platform::FromDriveMap(Platform::ReadDriveMap(prefix_));
    platform->SetRegistry(OpenWineRegistry(prefix_), RegStatus::kOk, "wine-test");
    return platform;
  }

  void Scan(Platform& platform, AppState* state, testing::RecordingView* view) const {
    state->RulesKey = EmbeddedRulesKey();
    state->SystemInfo = {platform.UserName(), platform.WindowsDirectory(), platform.SystemDirectory()};
    state->CategoryFlags = {0, 1, 0, 0};
    ScanPass(*state, platform, *view, EmbeddedRulesBlob());
  }

  std::string wine_, wineserver_, work_, prefix_, env_, driveC_;
};

TEST_F(RegistryPrefixTest, ScanCleanRestoreAndRunningWine) {
  testing::ScopedEnv data("XDG_DATA_HOME", (work_ + "/data").c_str());
  const std::string before = Export("before.reg");
  const std::string userBefore = ReadAll(prefix_ + "/user.reg");
  const std::string systemBefore = ReadAll(prefix_ + "/system.reg");

  std::unique_ptr<Platform> platform = OpenPlatform();
  AppState state;
  testing::RecordingView view;
  Scan(*platform, &state, &view);
  const std::string hkcu = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\";
  const std::string hklm = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\";
  std::vector<std::string> rows;
  for (const ResultRow& row : state.ResultRows) {
    rows.push_back(row.Type + " " + row.Path + " " + std::to_string(row.ItemCount) + " " +
                   std::to_string(row.Bytes));
  }
  // Sizes as Windows counts them, the figures the registry API back end gives
  // for the same entries: UTF-16 names plus data with its NUL, plus key names.
  // RunMRU: "a" 2 + 20, "MRUList" 14 + 4. TypedPaths: 8 + 18. GoneApp: key
  // 14, InstallLocation 30 + 52, DisplayName 22 + 18. gone.exe: key 16,
  // default value 0 + 70. GoneRun: 14 + 84.
  EXPECT_EQ(rows, (std::vector<std::string>{"运行对话框记录 " + hkcu + "Explorer\\RunMRU 2 40",
                                            "地址栏输入记录 " + hkcu + "Explorer\\TypedPaths 1 26",
                                            "失效的卸载信息 " + hkcu + "Uninstall 1 136",
                                            "失效的程序路径 " + hklm + "App Paths 1 86",
                                            "失效的启动项 " + hkcu + "Run 1 98"}));
  for (ResultRow& row : state.ResultRows) row.Ticked = true;
  CleanPass(state, *platform, view);
  EXPECT_TRUE(state.ResultRows.empty()) << view.Statuses().back();
  ASSERT_EQ(state.WrittenBackups.size(), 1u);

  // Only the junk's lines went.
  const std::vector<std::string> user = Lines(ReadAll(prefix_ + "/user.reg"));
  const std::vector<std::string> system = Lines(ReadAll(prefix_ + "/system.reg"));
  std::vector<std::string> goneUser, goneSystem;
  EXPECT_TRUE(Removed(Lines(userBefore), user, &goneUser)) << "a line of user.reg was added or changed";
  EXPECT_TRUE(Removed(Lines(systemBefore), system, &goneSystem)) << "a line of system.reg was added or changed";
  const std::string goneUserText = [&] {
    std::string all;
    for (const std::string& line : goneUser) all += line + "\n";
    return all;
  }();
  for (const char* part : {"\"a\"=\"notepad", "\"MRUList\"=\"a\"", "\"url1\"=", "Uninstall\\\\GoneApp]",
                           "\"InstallLocation\"=\"C:\\\\Program Files\\\\Gone App\"", "\"GoneRun\"="}) {
    EXPECT_NE(goneUserText.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(goneUserText.find("Kept"), std::string::npos) << goneUserText;
  ASSERT_FALSE(goneSystem.empty());
  for (const std::string& line : goneSystem) {
    EXPECT_TRUE(line.empty() || line.find("gone.exe") != std::string::npos || line.starts_with("#time="))
        << line;
  }

  // Wine sees the same.
  EXPECT_FALSE(Query("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU", "a"));
  EXPECT_FALSE(Query("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\GoneApp", ""));
  EXPECT_FALSE(Query("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "GoneRun"));
  EXPECT_FALSE(Query("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\gone.exe", ""));
  EXPECT_TRUE(Query("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KeptApp", ""));
  EXPECT_TRUE(Query("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "KeptRun"));
  EXPECT_TRUE(Query("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kept.exe", ""));

  // The restore brings back what Wine itself exports.
  std::unique_ptr<Platform> fresh = OpenPlatform();
  ASSERT_EQ(RestoreRegistryBackup(*fresh, state.WrittenBackups[0]), RegStatus::kOk);
  EXPECT_EQ(Sections(Export("restored.reg")), Sections(before));

  // Wine's own regedit imports the same backup.
  {
    std::unique_ptr<Platform> again = OpenPlatform();
    AppState second;
    testing::RecordingView secondView;
    Scan(*again, &second, &secondView);
    for (ResultRow& row : second.ResultRows) row.Ticked = true;
    CleanPass(second, *again, secondView);
    ASSERT_EQ(second.WrittenBackups.size(), 1u);
    EXPECT_FALSE(Query("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "GoneRun"));
    ASSERT_TRUE(Wine("regedit /S " + Quoted(second.WrittenBackups[0])));
    EXPECT_EQ(Sections(Export("imported.reg")), Sections(before));
  }

  // While Wine runs: registry rows stay with the reason, hives untouched,
  // the file rows clean.
  ASSERT_EQ(std::system((env_ + Quoted(wineserver_) + " -p >/dev/null 2>&1").c_str()), 0);
  std::unique_ptr<Platform> running = OpenPlatform();
  std::ofstream(driveC_ + "/windows/temp/junk.tmp") << std::string(500, 'j');
  const std::string userNow = ReadAll(prefix_ + "/user.reg");
  const std::string systemNow = ReadAll(prefix_ + "/system.reg");
  AppState third;
  testing::RecordingView thirdView;
  Scan(*running, &third, &thirdView);
  third.CategoryFlags = {1, 1, 0, 0};
  third.ResultRows.clear();
  third.RegistryItems.clear();
  third.FoundItems.clear();
  ScanPass(third, *running, thirdView, EmbeddedRulesBlob());
  for (ResultRow& row : third.ResultRows) row.Ticked = row.Shown;
  CleanPass(third, *running, thirdView);
  EXPECT_FALSE(fs::exists(driveC_ + "/windows/temp/junk.tmp"));
  EXPECT_EQ(ReadAll(prefix_ + "/user.reg"), userNow);
  EXPECT_EQ(ReadAll(prefix_ + "/system.reg"), systemNow);
  EXPECT_TRUE(third.WrittenBackups.empty());
  size_t registryRows = 0;
  for (const ResultRow& row : third.ResultRows) {
    EXPECT_TRUE(row.Registry) << row.Path;
    EXPECT_EQ(row.Reason, "【正在使用】Wine 正在运行");
    ++registryRows;
  }
  EXPECT_EQ(registryRows, 5u);
  EXPECT_EQ(RestoreRegistryBackup(*running, state.WrittenBackups[0]), RegStatus::kWineRunning);
}

}  // namespace
}  // namespace qm
