// The shipped rules on a prefix that Wine itself made: `wine64 wineboot
// --init` in a temporary folder. Junk goes where the prefix's own settings
// point (the user's TEMP from [Environment] in user.reg, C:\windows\temp, and
// the "Cache" shell folder, where Wine's browser keeps its cache); a scan and
// a clean with every box ticked must take exactly that junk and leave every
// other file of the prefix as Wine made it, byte for byte. The prefix maps z:
// to the host's root: nothing outside the prefix may be reached through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "clean/clean_pass.h"
#include "platform/text.h"
#include "rules/rules_decoder.h"
#include "scan/scan_pass.h"
#include "support/recording_view.h"
#include "support/temp_prefix.h"
#include "support/found_items.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::Snapshot;

// The first program found, by name on PATH or by absolute path.
std::string FindProgram(std::initializer_list<std::string> candidates) {
  const char* path = std::getenv("PATH");
  for (const std::string& candidate : candidates) {
    if (candidate.starts_with('/')) {
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      continue;
    }
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
      const std::string full = folder + "/" + candidate;
      if (!folder.empty() && access(full.c_str(), X_OK) == 0) return full;
    }
  }
  return "";
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The value `name` in the section `[section]` of a Wine registry file, with
// its escapes undone and a "str(2):" type mark dropped; empty when missing.
std::string RegistryValue(const std::string& file, const std::string& section,
                          const std::string& name) {
  std::ifstream in(file);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with('[')) {
      inSection = line.starts_with("[" + section + "]");
      continue;
    }
    const std::string key = "\"" + name + "\"=";
    if (!inSection || !line.starts_with(key)) continue;
    std::string value = line.substr(key.size());
    if (value.starts_with("str(2):")) value = value.substr(7);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return "";
    std::string unescaped;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
      if (value[i] == '\\' && i + 2 < value.size()) ++i;
      unescaped += value[i];
    }
    return unescaped;
  }
  return "";
}

// The host path of a Windows path on drive C, each component matched on disk
// without regard to case, as Windows would; the remaining components are
// taken as written.
std::string HostPath(const std::string& driveC, const std::string& windowsPath) {
  fs::path host = driveC;
  std::istringstream parts(windowsPath.substr(3));
  for (std::string part; std::getline(parts, part, '\\');) {
    if (part.empty()) continue;
    std::string name = part;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(host, ec)) {
      if (text::UpperAscii(entry.path().filename().string()) == text::UpperAscii(part)) {
        name = entry.path().filename().string();
      }
    }
    host /= name;
  }
  return host.string();
}

void WriteFile(const std::string& hostPath, size_t bytes) {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream(hostPath, std::ios::binary) << std::string(bytes, 'j');
}

// The snapshot's lines, less those below any of `folders` (relative paths).
std::string Without(const std::string& snapshot, const std::vector<std::string>& folders) {
  std::istringstream lines(snapshot);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    bool below = std::any_of(folders.begin(), folders.end(),
                             [&](const std::string& f) { return line.starts_with(f + "/"); });
    if (!below) kept += line + "\n";
  }
  return kept;
}

class WinePrefixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_ = FindProgram({"wine64", "/usr/lib/wine/wine64"});
    wineserver_ = FindProgram({"wineserver", "/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver"});
    if (wine_.empty() || wineserver_.empty()) {
      GTEST_SKIP() << "Wine is not installed (no wine64 or wineserver): this test needs a prefix "
                      "made by Wine itself; scripts/test.sh installs Debian's wine64";
    }
    work_ = testing::MakeTempFolder();
    prefix_ = work_ + "/pfx";
    outside_ = work_ + "/outside";
    fs::create_directories(prefix_);
    fs::create_directories(work_ + "/home");
    // Wine's own home folder work (menus, desktop files) stays in the
    // temporary folder; no browser or .NET installer is offered.
    const std::string env = "HOME=" + Quoted(work_ + "/home") + " WINEPREFIX=" + Quoted(prefix_) +
                            " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe=' "
                            "DISPLAY= WAYLAND_DISPLAY= ";
    // A persistent server first, so that no helper of wineboot outlives the
    // test holding its output; killing it at the end, also after a wineboot
    // that hung, writes the registry out and leaves no Wine process behind.
    const std::string command = env + Quoted(wineserver_) + " -p >/dev/null 2>&1 && " + env +
                                "timeout 300 " + Quoted(wine_) +
                                " wineboot --init >/dev/null 2>&1; status=$?; " +
                                env + Quoted(wineserver_) + " -k >/dev/null 2>&1; exit $status";
    ASSERT_EQ(std::system(command.c_str()), 0) << "wineboot --init failed in " << prefix_;
  }

  void TearDown() override {
    if (!work_.empty()) testing::RemoveHostTree(work_);
  }

  std::string wine_, wineserver_, work_, prefix_, outside_;
};

TEST_F(WinePrefixTest, CleansTheJunkWhereThePrefixPointsAndNothingElse) {
  const DriveMap drives = Platform::ReadDriveMap(prefix_);
  ASSERT_TRUE(drives.contains('C'));
  ASSERT_EQ(drives.contains('Z') ? drives.at('Z') : "", "/") << "Wine maps z: to the root";
  const std::string driveC = drives.at('C');
  std::unique_ptr<Platform> platform = Platform::FromDriveMap(drives);

  AppState state;
  state.RulesKey = EmbeddedRulesKey();
  state.SystemInfo = {platform->UserName(), platform->WindowsDirectory(),
                      platform->SystemDirectory()};
  ASSERT_TRUE(fs::is_directory(driveC + "/users/" + state.SystemInfo.UserName))
      << "the platform's user " << state.SystemInfo.UserName << " has no profile in the prefix";

  // The folders the prefix itself names for junk.
  const std::string temp = RegistryValue(prefix_ + "/user.reg", "Environment", "TEMP");
  std::string cache = RegistryValue(
      prefix_ + "/user.reg", R"(Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders)",
      "Cache");
  ASSERT_FALSE(temp.empty()) << "no TEMP in user.reg";
  ASSERT_TRUE(cache.starts_with("%USERPROFILE%\\")) << cache;
  cache = "C:\\users\\" + state.SystemInfo.UserName + cache.substr(13);
  const std::vector<std::string> junkFolders = {HostPath(driveC, temp),
                                                HostPath(driveC, "C:\\windows\\temp"),
                                                HostPath(driveC, cache)};
  std::vector<std::string> junkFoldersInPrefix;
  for (const std::string& folder : junkFolders) {
    ASSERT_TRUE(fs::is_directory(folder)) << folder << " is not in the fresh prefix";
    junkFoldersInPrefix.push_back(fs::relative(folder, prefix_).string());
  }

  // Junk in each, a link out of the prefix among it, and outside the prefix
  // a tree that looks like junk and is reachable through z:.
  const std::string outsideTemp = outside_ + "/windows/Temp";
  WriteFile(outside_ + "/keep.txt", 300);
  WriteFile(outsideTemp + "/looks-like-junk.tmp", 400);
  const std::vector<std::pair<std::string, size_t>> junk = {
      {junkFolders[0] + "/wine-1a2b.tmp", 1000},
      {junkFolders[0] + "/extract/setup.exe", 2000},
      {junkFolders[1] + "/msi3f.tmp", 3000},
      {junkFolders[1] + "/setup/install.log", 4000},
      {junkFolders[2] + "/IE/ABCD1234/page.htm", 5000},
  };
  int64_t junkBytes = 0;
  for (const auto& [path, bytes] : junk) {
    WriteFile(path, bytes);
    junkBytes += static_cast<int64_t>(bytes);
  }
  fs::create_directory_symlink(outside_, junkFolders[0] + "/outside");

  const std::string prefixBefore = Snapshot(prefix_);
  const std::string outsideBefore = Snapshot(outside_);
  // What the comparison covers: Wine's system files, fonts, registry and the
  // user's folders, and the z: link to the host's root.
  for (const char* line : {"drive_c/windows/system32/kernel32.dll file", "system.reg file",
                           "user.reg file", "dosdevices/z: link /"}) {
    EXPECT_NE(prefixBefore.find(line), std::string::npos) << line;
  }
  // Wine links the user's Documents, Desktop and the like to the host's home.
  EXPECT_NE(prefixBefore.find("drive_c/users/" + state.SystemInfo.UserName + "/Documents "),
            std::string::npos);
  EXPECT_NE(prefixBefore.find("drive_c/windows/Fonts dir"), std::string::npos);

  state.CategoryFlags = {1, 1, 1, 1};
  testing::RecordingView view;
  ScanPass(state, *platform, view, EmbeddedRulesBlob());
  EXPECT_EQ(state.ScanTotalBytes, junkBytes);
  for (const std::string& item : testing::Paths(state.FoundItems)) {
    EXPECT_FALSE(text::UpperAscii(item).starts_with("Z:")) << item;
    std::string host = HostPath(driveC, item);
    EXPECT_TRUE(std::any_of(junkFolders.begin(), junkFolders.end(),
                            [&](const std::string& f) { return host.starts_with(f + "/"); }))
        << item;
  }
  for (ResultRow& row : state.ResultRows) row.Ticked = true;
  CleanPass(state, *platform, view);

  // The junk folders stay, holding at most the found folders, emptied.
  for (const std::string& folder : junkFolders) {
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      EXPECT_TRUE(entry.is_directory() && !entry.is_symlink()) << entry.path();
    }
  }
  EXPECT_EQ(Without(Snapshot(prefix_), junkFoldersInPrefix),
            Without(prefixBefore, junkFoldersInPrefix));
  EXPECT_EQ(Snapshot(outside_), outsideBefore);
}

}  // namespace
}  // namespace qm
