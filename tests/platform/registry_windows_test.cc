// The Windows registry back end over the registry API: keys and values as
// stored, sizes as the Wine hives give them, the 32-bit view under its
// Wow6432Node name and never twice, links never followed by a removal, a
// backup before each change, the import of a backup, the administrator-rights
// decision, and where the backups go.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/win32/system_registry.h"
#include "support/scoped_env.h"
#include "support/temp_prefix.h"
#include "support/test_registry.h"

namespace qm::testing {
namespace {

// Keys of this test alone, below a root of their own.
class RegistryWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QM_SKIP_OUTSIDE_WINE_TEST_PREFIX();
    sub_ = L"Software\\QuillmoderTest\\" + std::to_wstring(GetCurrentProcessId());
    key_ = "HKEY_CURRENT_USER\\Software\\QuillmoderTest\\" + std::to_string(GetCurrentProcessId());
    registry_ = OpenSystemRegistry();
    ASSERT_TRUE(registry_);
  }
  void TearDown() override {
    if (sub_.empty()) return;
    RemoveRegLink(HKEY_CURRENT_USER, sub_ + L"\\Holder\\Link");
    RemoveRegLink(HKEY_LOCAL_MACHINE, sub_ + L"\\Shared", KEY_WOW64_32KEY);
    RemoveRegTree(HKEY_CURRENT_USER, sub_);
    RemoveRegTree(HKEY_LOCAL_MACHINE, sub_, KEY_WOW64_64KEY);
    RemoveRegTree(HKEY_LOCAL_MACHINE, sub_, KEY_WOW64_32KEY);
  }

  std::unique_ptr<Registry> registry_;
  std::wstring sub_;
  std::string key_;
};

TEST_F(RegistryWindowsTest, ReadsKeysAndValuesAsStoredAndSizesThemAsTheWineHives) {
  const uint32_t number = 0x12345678;
  const BYTE bytes[] = {1, 2, 3};
  const wchar_t multi[] = L"a\0bc\0";  // two pieces and the closing NUL
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_, L"", L"default"));
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_, L"名字", L"值"));
  ASSERT_TRUE(SetRegValue(HKEY_CURRENT_USER, sub_, L"Number", REG_DWORD, &number, 4));
  ASSERT_TRUE(SetRegValue(HKEY_CURRENT_USER, sub_, L"Bytes", REG_BINARY, bytes, 3));
  ASSERT_TRUE(SetRegValue(HKEY_CURRENT_USER, sub_, L"Multi", REG_MULTI_SZ, multi, sizeof multi));
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_ + L"\\beta", L"x", L"1"));
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_ + L"\\Alpha\\Deep", L"y", L"2"));

  std::vector<std::string> names;
  ASSERT_EQ(registry_->Subkeys("HKCU" + key_.substr(17), &names), RegStatus::kOk);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta"}));
  std::vector<RegValue> values;
  ASSERT_EQ(registry_->Values(key_, &values), RegStatus::kOk);
  ASSERT_EQ(values.size(), 5u);
  std::string text;
  RegValue value;
  ASSERT_EQ(registry_->ReadValue(key_, "名字", &value), RegStatus::kOk);
  EXPECT_TRUE(RegValueText(value, &text));
  EXPECT_EQ(text, "值");
  ASSERT_EQ(registry_->ReadValue(key_, "number", &value), RegStatus::kOk);
  EXPECT_EQ(value.type, kRegDword);
  EXPECT_EQ(value.data, std::string("\x78\x56\x34\x12", 4));
  ASSERT_EQ(registry_->ReadValue(key_, "Multi", &value), RegStatus::kOk);
  EXPECT_TRUE(RegValueText(value, &text));
  EXPECT_EQ(text, "a\nbc");
  EXPECT_EQ(registry_->ReadValue(key_, "none", &value), RegStatus::kNotFound);
  EXPECT_EQ(registry_->Subkeys(key_ + "\\missing", &names), RegStatus::kNotFound);
  EXPECT_EQ(registry_->Values("HKEY_USERS\\x", &values), RegStatus::kNotFound);

  // Parents first, subkeys in name order.
  RegBackup sections;
  ASSERT_EQ(registry_->Export(RegEntry{key_}, &sections), RegStatus::kOk);
  std::vector<std::string> keys;
  for (const RegSection& section : sections) keys.push_back(section.key);
  EXPECT_EQ(keys, (std::vector<std::string>{key_, key_ + "\\Alpha", key_ + "\\Alpha\\Deep", key_ + "\\beta"}));

  // As Windows counts it: the UTF-16 names plus the data, plus the key names.
  RegEntryInfo info;
  ASSERT_EQ(registry_->Measure(RegEntry{.key = key_, .wholeKey = false, .value = "名字"}, &info), RegStatus::kOk);
  EXPECT_EQ(info.bytes, 2 * 2 + 2 * 2);
  const int64_t rootValues = (0 + 16) + (4 + 4) + (12 + 4) + (10 + 3) + (10 + 12);
  const int64_t keyNames = 2 * static_cast<int64_t>(std::to_string(GetCurrentProcessId()).size()) + 10 + 8 + 8;
  const int64_t below = (2 + 4) + (2 + 4);
  ASSERT_EQ(registry_->Measure(RegEntry{key_}, &info), RegStatus::kOk);
  EXPECT_EQ(info.bytes, rootValues + keyNames + below);
}

TEST_F(RegistryWindowsTest, DeletesAfterTheBackupAndImportsItBack) {
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_ + L"\\Tree\\Below", L"v", L"below"));
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_, L"Gone", L"gone"));
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_, L"Kept", L"kept"));
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_, L"Changed", L"before"));
  RegEntryInfo changed;
  ASSERT_EQ(registry_->Measure({.key = key_, .wholeKey = false, .value = "Changed"}, &changed), RegStatus::kOk);
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_, L"Changed", L"after"));
  const std::vector<RegEntry> entries = {{.key = key_ + "\\Tree"},
                                         {.key = key_, .wholeKey = false, .value = "Gone"},
                                         {.key = key_, .wholeKey = false, .value = "Changed", .digest = changed.digest},
                                         {.key = key_, .wholeKey = false, .value = "Missing"}};
  std::vector<RegStatus> results;

  // No backup, no change.
  EXPECT_EQ(registry_->Delete(entries, [](const RegBackup&) { return false; }, &results), RegStatus::kBackupFailed);
  EXPECT_EQ(results, (std::vector<RegStatus>{RegStatus::kBackupFailed, RegStatus::kBackupFailed,
                                             RegStatus::kChanged, RegStatus::kNotFound}));
  std::vector<std::string> names;
  EXPECT_EQ(registry_->Subkeys(key_ + "\\Tree", &names), RegStatus::kOk);

  RegBackup backup;
  EXPECT_EQ(registry_->Delete(
                entries, [&](const RegBackup& sections) {
                  backup = sections;
                  return true;
                }, &results),
            RegStatus::kChanged);
  EXPECT_EQ(results, (std::vector<RegStatus>{RegStatus::kOk, RegStatus::kOk, RegStatus::kChanged,
                                             RegStatus::kNotFound}));
  std::vector<std::string> held;
  for (const RegSection& section : backup) {
    for (const RegValue& value : section.values) held.push_back(section.key.substr(key_.size()) + ":" + value.name);
  }
  EXPECT_EQ(held, (std::vector<std::string>{"\\Tree\\Below:v", ":Gone"}));
  EXPECT_EQ(backup.front().key, key_ + "\\Tree") << "the empty parent key is held too";
  EXPECT_EQ(registry_->Subkeys(key_ + "\\Tree", &names), RegStatus::kNotFound);
  RegValue value;
  EXPECT_EQ(registry_->ReadValue(key_, "Gone", &value), RegStatus::kNotFound);
  EXPECT_EQ(registry_->ReadValue(key_, "Kept", &value), RegStatus::kOk);
  EXPECT_EQ(registry_->ReadValue(key_, "Changed", &value), RegStatus::kOk);

  ASSERT_EQ(registry_->Import(backup), RegStatus::kOk);
  std::string text;
  ASSERT_EQ(registry_->ReadValue(key_ + "\\Tree\\Below", "v", &value), RegStatus::kOk);
  EXPECT_TRUE(RegValueText(value, &text));
  EXPECT_EQ(text, "below");
  EXPECT_EQ(registry_->ReadValue(key_, "Gone", &value), RegStatus::kOk);

  EXPECT_EQ(registry_->Import({RegSection{"HKEY_CURRENT_USER", {RegStringValue("x", kRegSz, "y")}}}),
            RegStatus::kBadBackup);
  EXPECT_EQ(registry_->Delete({RegEntry{"HKEY_CURRENT_USER"}}, [](const RegBackup&) { return true; }, &results),
            RegStatus::kNoPermission);
}

TEST_F(RegistryWindowsTest, AKeyTreeHoldingALinkIsNeverTaken) {
  ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, sub_ + L"\\Target", L"keep", L"me"));
  ASSERT_TRUE(MakeRegLink(HKEY_CURRENT_USER, sub_ + L"\\Holder\\Link", KernelKeyName(HKEY_CURRENT_USER, sub_ + L"\\Target")));
  RegValue value;
  ASSERT_EQ(registry_->ReadValue(key_ + "\\Holder\\Link", "keep", &value), RegStatus::kOk) << "the link works";

  std::vector<RegStatus> results;
  EXPECT_EQ(registry_->Delete({RegEntry{key_ + "\\Holder"}}, [](const RegBackup&) { return true; }, &results),
            RegStatus::kNoPermission);
  EXPECT_EQ(registry_->ReadValue(key_ + "\\Target", "keep", &value), RegStatus::kOk);
  EXPECT_EQ(registry_->ReadValue(key_ + "\\Holder\\Link", "keep", &value), RegStatus::kOk);
}

TEST_F(RegistryWindowsTest, TheThirtyTwoBitViewIsNamedWow6432NodeAndNeverListedTwice) {
  const std::string wow = "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\QuillmoderTest\\" +
                          std::to_string(GetCurrentProcessId());
  const std::string native = "HKLM\\Software\\QuillmoderTest\\" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, sub_ + L"\\Apps\\only64", L"", L"64"));
  ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, sub_ + L"\\Apps\\only32", L"", L"32", KEY_WOW64_32KEY));
  std::vector<std::string> names;
  std::vector<RegValue> values;
  ASSERT_EQ(registry_->Subkeys(native + "\\Apps", &names), RegStatus::kOk);
  EXPECT_EQ(names, std::vector<std::string>{"only64"});
  ASSERT_EQ(registry_->Subkeys(wow + "\\Apps", &names), RegStatus::kOk);
  EXPECT_EQ(names, std::vector<std::string>{"only32"});

  // A key the 32-bit view shares with the 64-bit one is the 64-bit key:
  // listed under its native name alone.
  ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, sub_ + L"\\Shared", L"", L"shared"));
  ASSERT_TRUE(MakeRegLink(HKEY_LOCAL_MACHINE, sub_ + L"\\Shared", KernelKeyName(HKEY_LOCAL_MACHINE, sub_ + L"\\Shared"),
                          KEY_WOW64_32KEY));
  EXPECT_EQ(registry_->Values(native + "\\Shared", &values), RegStatus::kOk);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(registry_->Values(wow + "\\Shared", &values), RegStatus::kNotFound);

  // The 32-bit key goes in its own view, the 64-bit one stays.
  std::vector<RegStatus> results;
  EXPECT_EQ(registry_->Delete({RegEntry{wow + "\\Apps\\only32"}}, [](const RegBackup&) { return true; }, &results),
            RegStatus::kOk);
  EXPECT_EQ(registry_->Subkeys(wow + "\\Apps\\only32", &names), RegStatus::kNotFound);
  EXPECT_EQ(registry_->Subkeys(native + "\\Apps\\only64", &names), RegStatus::kOk);
  ASSERT_EQ(registry_->Import({RegSection{wow + "\\Apps\\again32", {RegStringValue("", kRegSz, "32")}}}),
            RegStatus::kOk);
  ASSERT_EQ(registry_->Subkeys(wow + "\\Apps", &names), RegStatus::kOk);
  EXPECT_EQ(names, std::vector<std::string>{"again32"});
}

TEST(RegistryWindowsRightsTest, MachineKeysChangeOnlyWithAdministratorRights) {
  const struct {
    bool machine, elevated;
    LONG openError;
    RegStatus status;
  } kCases[] = {
      {false, false, ERROR_SUCCESS, RegStatus::kOk},
      {false, true, ERROR_SUCCESS, RegStatus::kOk},
      {false, false, ERROR_ACCESS_DENIED, RegStatus::kNoPermission},
      {true, true, ERROR_SUCCESS, RegStatus::kOk},
      {true, false, ERROR_SUCCESS, RegStatus::kNeedsAdmin},  // the key's permissions would allow it
      {true, false, ERROR_ACCESS_DENIED, RegStatus::kNeedsAdmin},
      {true, true, ERROR_ACCESS_DENIED, RegStatus::kNeedsAdmin},
      {true, false, ERROR_FILE_NOT_FOUND, RegStatus::kNotFound},
      {false, true, ERROR_KEY_DELETED, RegStatus::kNotFound},
      {false, true, ERROR_INVALID_HANDLE, RegStatus::kUnreadable},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(win32::ChangeRefusal(c.machine, c.elevated, c.openError), c.status)
        << c.machine << c.elevated << " " << c.openError;
  }
  EXPECT_EQ(RegStatusText(RegStatus::kNeedsAdmin), "【需要管理员权限】");
}

TEST(RegistryWindowsBackupsTest, BackupsGoToLocalAppDataNewestFirst) {
  QM_SKIP_OUTSIDE_WINE_TEST_PREFIX();
  const std::string local = MakeTempFolder();
  ScopedEnv env("LOCALAPPDATA", local.c_str());
  const std::string folder = RegistryBackupFolder();
  EXPECT_EQ(folder, local + "\\Quillmoder\\registry-backups");
  const std::string first = NewRegistryBackupPath("windows-PC 1");
  EXPECT_EQ(first.rfind(folder + "\\windows-PC_1-", 0), 0u) << first;
  const RegBackup backup = {RegSection{"HKEY_CURRENT_USER\\Software\\A", {RegStringValue("v", kRegSz, "x")}}};
  ASSERT_EQ(WriteRegFile(first, backup), RegStatus::kOk);
  // An hour older, as a backup of an earlier clean.
  std::filesystem::last_write_time(std::filesystem::u8path(first),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  const std::string second = NewRegistryBackupPath("windows-PC 1");
  EXPECT_NE(second, first);
  ASSERT_EQ(WriteRegFile(second, backup), RegStatus::kOk);
  WriteHostFile(folder + "\\notes.txt", "not a backup");
  EXPECT_EQ(RegistryBackups(), (std::vector<std::string>{second, first}));
  RegBackup read;
  ASSERT_EQ(ReadRegFile(first, &read), RegStatus::kOk);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].key, backup[0].key);
  EXPECT_EQ(WriteRegFile(folder + "\\missing\\x.reg", backup), RegStatus::kBackupFailed);

  // The program's own platform has the system's registry.
  const std::unique_ptr<Platform> platform = Platform::FromEnvironment();
  EXPECT_NE(platform->GetRegistry(), nullptr);
  EXPECT_EQ(platform->RegistryLabel().rfind("windows-", 0), 0u);
  RemoveHostTree(local);
}

}  // namespace
}  // namespace qm::testing
