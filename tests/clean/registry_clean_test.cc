// The clean of registry rows: a backup in regedit's format before any change,
// holding exactly what went; nothing changed without one; rows that stay
// with the registry's reason while Wine runs, as the file rows still clean.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "clean/clean_pass.h"
#include "scan/junk_scanner.h"
#include "scan/sizes.h"
#include "scan/registry_scanner.h"
#include "support/folder_held_open.h"
#include "support/recording_view.h"
#include "support/scoped_env.h"
#include "support/temp_prefix.h"

namespace qm::testing {
namespace {

// A Wine hive holding two keys: the scan's rule takes the two values under Mru, while Keep and its
// dword value must come through every clean untouched.
const std::string kUser =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\n\n#arch=win64\n\n"
    "[Software\\\\Mru] 1797114134\n#time=1dd8a873d3dc57e\n\"a\"=\"notepad\\\\1\"\n\"MRUList\"=\"a\"\n\n"
    "[Software\\\\Keep] 1797114134\n#time=1dd8a873d3dc57e\n\"k\"=dword:00000001\n";

// Reads the whole file as bytes, so the hive can be compared byte for byte with kUser; a missing
// file gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class RegistryCleanTest : public ::testing::Test {
 protected:
  RegistryCleanTest() {
    // The hive is in place under the prefix root before the registry is opened on that root, so
    // the scan sees both keys.
    WriteHostFile(prefix.Root() + "/user.reg", kUser);
    platform->SetRegistry(OpenWineRegistry(prefix.Root()), RegStatus::kOk, "test place");
    prefix.FileOfSize("C:\\Temp\\junk.tmp", 100);
  }
  ~RegistryCleanTest() override { RemoveHostTree(data); }

  // A registry row of the MRU values and a file row, both ticked.
  void Scan() {
    ScanContext scan(state, *platform, view);
    // Yields one registry row of the two Mru values; the file rule adds a 100-byte file row, so
    // each test starts with two rows and two registry items.
    EvaluateRegistryRule(scan, JunkRule{"记录", "HKCU\\Software\\Mru", "*<RVAL>", 1});
    EvaluateRule(scan, JunkRule{"临时文件", "C:\\Temp\\", "*<SFIL>", 1});
    ASSERT_EQ(state.ResultRows.size(), 2u);
    ASSERT_EQ(state.RegistryItems.size(), 2u);
  }

  std::string User() const { return ReadAll(prefix.Root() + "/user.reg"); }

  TempPrefix prefix;
  // Members are built in declaration order, so data must come before dataHome, which points
  // XDG_DATA_HOME at it and thus puts the backups under this temporary folder.
  std::string data = MakeTempFolder();
  ScopedEnv dataHome{"XDG_DATA_HOME", data.c_str()};
  std::unique_ptr<Platform> platform = prefix.MakePlatform();
  AppState state;
  RecordingView view;
};

TEST_F(RegistryCleanTest, ABackupOfExactlyWhatGoesComesFirst) {
  Scan();
  const CleanSelection selection = SelectedForClean(state);
  EXPECT_TRUE(selection.registry);
  // Three items: the two Mru values plus the one junk file.
  EXPECT_EQ(selection.items, 3u);
  CleanPass(state, *platform, view);

  EXPECT_TRUE(state.ResultRows.empty());
  EXPECT_FALSE(prefix.Exists("C:\\Temp\\junk.tmp"));
  // The Mru section header stays at the same offset, so only its values went and nothing before it
  // was rewritten.
  EXPECT_EQ(User().find("[Software\\\\Mru]"), kUser.find("[Software\\\\Mru]"));
  EXPECT_EQ(User().find("notepad"), std::string::npos);
  EXPECT_NE(User().find("\"k\"=dword:00000001"), std::string::npos);

  ASSERT_EQ(state.WrittenBackups.size(), 1u);
  // The backup's name starts with the registry's place, its space turned into an underscore,
  // followed by a dash.
  EXPECT_EQ(state.WrittenBackups[0].rfind(data + "/quillmoder/registry-backups/test_place-", 0), 0u);
  // The backups folder holds this one file and nothing else.
  EXPECT_EQ(RegistryBackups(), state.WrittenBackups);
  // It holds the user's registry data: readable by the user alone.
  struct stat st {};
  ASSERT_EQ(::stat(state.WrittenBackups[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((data + "/quillmoder/registry-backups").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u) << "and so is the folder made for them";
  RegBackup backup;
  ASSERT_EQ(ReadRegFile(state.WrittenBackups[0], &backup), RegStatus::kOk);
  std::vector<std::string> held;
  for (const RegSection& section : backup) {
    for (const RegValue& value : section.values) held.push_back(section.key + ":" + value.name);
  }
  // Keys are written with the full root name although the rule said HKCU, and only the two values
  // that went are held, never Keep's.
  EXPECT_EQ(held, (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Mru:a",
                                            "HKEY_CURRENT_USER\\Software\\Mru:MRUList"}));
  // 140 bytes = 100 of the file plus 40 of the registry row, as 2+20 for "a" and 14+4 for
  // "MRUList" in UTF-16 with NUL.
  EXPECT_EQ(view.Statuses().back(), "清理完成！  成功清理 " + MegabytesText(140) + " MB垃圾");

  // The backup puts back what went.
  ASSERT_EQ(platform->GetRegistry()->Import(backup), RegStatus::kOk);
  RegValue value;
  EXPECT_EQ(platform->GetRegistry()->ReadValue("HKCU\\Software\\Mru", "a", &value), RegStatus::kOk);
}

TEST_F(RegistryCleanTest, NoBackupNoChange) {
  Scan();
  // The backups folder cannot be made: its parent is a file.
  WriteHostFile(data + "/quillmoder", "not a folder");
  CleanPass(state, *platform, view);
  EXPECT_EQ(User(), kUser);
  EXPECT_TRUE(state.WrittenBackups.empty());
  EXPECT_FALSE(prefix.Exists("C:\\Temp\\junk.tmp")) << "the file rows still clean";
  // The file row is gone; only the registry row stays, with its two items and 40 bytes, unticked
  // so a later clean leaves it alone unless ticked again.
  ASSERT_EQ(state.ResultRows.size(), 1u);
  EXPECT_TRUE(state.ResultRows[0].Registry);
  EXPECT_EQ(state.ResultRows[0].ItemCount, 2u);
  EXPECT_EQ(state.ResultRows[0].Bytes, 40);
  EXPECT_FALSE(state.ResultRows[0].Ticked);
  EXPECT_EQ(state.ResultRows[0].Reason, "【其他】无法写入备份，未作更改");
  // Only the file's 100 bytes count as cleaned, and the two registry values are reported as not
  // cleaned.
  EXPECT_EQ(view.Statuses().back(), "清理完成！  成功清理 " + MegabytesText(100) + " MB垃圾，2 项未能清理");
}

TEST_F(RegistryCleanTest, WhileWineRunsTheRegistryRowsStayAndTheFilesClean) {
  Scan();
  // As wineserver does: the prefix folder stays open for the server's life.
  testing::FolderHeldOpen server(prefix.Root());
  ASSERT_TRUE(server.Held());
  CleanPass(state, *platform, view);
  // Released before the checks, so the hold cannot outlive the test if an assertion stops it.
  server.Release();

  EXPECT_EQ(User(), kUser);
  EXPECT_TRUE(state.WrittenBackups.empty());
  // No backup is written either, since the running Wine is found before one would be needed.
  EXPECT_TRUE(RegistryBackups().empty());
  EXPECT_FALSE(prefix.Exists("C:\\Temp\\junk.tmp"));
  ASSERT_EQ(state.ResultRows.size(), 1u);
  EXPECT_EQ(state.ResultRows[0].Reason, "【正在使用】Wine 正在运行");
  // The registry items behind the kept row remain, so a later clean can still take them.
  EXPECT_EQ(state.RegistryItems.size(), 2u);
  EXPECT_TRUE(std::find(view.Calls().begin(), view.Calls().end(),
                        "reason 0 【正在使用】Wine 正在运行") != view.Calls().end());
}

}  // namespace
}  // namespace qm::testing
