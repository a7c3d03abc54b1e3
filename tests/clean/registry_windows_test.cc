// Registry junk on Windows through the registry API, with the shipped rules:
// MRU lists, uninstall entries, Run values and App Paths of programs that
// are gone and of programs that are there, written as another program would
// leave them. The scan shows exactly the junk, sized as the Wine hives size
// the same entries; the clean takes exactly it after a backup, and regedit
// imports that backup and brings every entry back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "clean/clean_pass.h"
#include "platform/text.h"
#include "rules/rules_decoder.h"
#include "scan/scan_pass.h"
#include "support/recording_view.h"
#include "support/temp_prefix.h"
#include "support/test_registry.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

const std::wstring kVersion = L"Software\\Microsoft\\Windows\\CurrentVersion\\";
const std::string kUser = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\";

struct Written {
  std::wstring key, name, text;
};

// What this test leaves in the registry: junk and entries that stay.
const Written kWritten[] = {
    {L"Explorer\\RunMRU", L"a", L"notepad\\1"},
    {L"Explorer\\RunMRU", L"MRUList", L"a"},
    {L"Explorer\\TypedPaths", L"url1", L"C:\\users"},
    {L"Uninstall\\QmGoneApp", L"InstallLocation", L"C:\\Program Files\\Qm Gone App"},
    {L"Uninstall\\QmGoneApp", L"DisplayName", L"Gone App"},
    {L"Uninstall\\QmKeptApp", L"InstallLocation", L"C:\\Program Files\\Qm Kept App"},
    {L"Run", L"QmGoneRun", L"\"C:\\Program Files\\Qm Gone App\\gone.exe\" /min"},
    {L"Run", L"QmKeptRun", L"C:\\Program Files\\Qm Kept App\\kept.exe /min"},
    {L"App Paths\\qmgone.exe", L"", L"C:\\Program Files\\Qm Gone App\\gone.exe"},
    {L"App Paths\\qmkept.exe", L"", L"C:\\Program Files\\Qm Kept App\\kept.exe"},
};

std::string Narrow(const std::wstring& wide) {
  std::string utf8;
  text::Narrow(wide.data(), wide.size(), &utf8);
  return utf8;
}

class RegistryWindowsCleanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QM_SKIP_OUTSIDE_WINE_TEST_PREFIX();
    kept_ = "C:\\Program Files\\Qm Kept App";
    WriteHostFile(kept_ + "\\kept.exe", "MZ");
    for (const Written& w : kWritten) ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kVersion + w.key, w.name, w.text));
    platform_ = Platform::FromDriveMap({{'C', "C:\\"}});
    platform_->SetRegistry(OpenSystemRegistry(), RegStatus::kOk, "windows-test");
  }
  void TearDown() override {
    if (kept_.empty()) return;
    for (const wchar_t* key : {L"Explorer\\RunMRU", L"Explorer\\TypedPaths", L"Uninstall\\QmGoneApp",
                               L"Uninstall\\QmKeptApp", L"App Paths\\qmgone.exe", L"App Paths\\qmkept.exe"}) {
      RemoveRegTree(HKEY_CURRENT_USER, kVersion + key);
    }
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (kVersion + L"Run").c_str(), 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
      RegDeleteValueW(run, L"QmGoneRun");
      RegDeleteValueW(run, L"QmKeptRun");
      RegCloseKey(run);
    }
    for (const std::string& backup : state_.WrittenBackups) RemoveHostTree(backup);
    RemoveHostTree(kept_);
  }

  // Which of the written entries the registry holds now, with their texts.
  std::map<std::string, std::string> Present() {
    std::map<std::string, std::string> present;
    for (const Written& w : kWritten) {
      RegValue value;
      std::string text;
      const std::string key = kUser + Narrow(w.key);
      if (platform_->GetRegistry()->ReadValue(key, Narrow(w.name), &value) == RegStatus::kOk &&
          RegValueText(value, &text)) {
        present[key + ":" + Narrow(w.name)] = text;
      }
    }
    return present;
  }

  std::string kept_;
  std::unique_ptr<Platform> platform_;
  AppState state_;
  RecordingView view_;
};

TEST_F(RegistryWindowsCleanTest, ScanCleanAndRegeditImport) {
  const std::map<std::string, std::string> before = Present();
  ASSERT_EQ(before.size(), std::size(kWritten));

  state_.RulesKey = EmbeddedRulesKey();
  state_.SystemInfo = {platform_->UserName(), platform_->WindowsDirectory(), platform_->SystemDirectory()};
  state_.CategoryFlags = {0, 1, 0, 0};
  ScanPass(state_, *platform_, view_, EmbeddedRulesBlob());
  std::vector<std::string> rows;
  for (const ResultRow& row : state_.ResultRows) {
    rows.push_back(row.Type + " " + row.Path + " " + std::to_string(row.ItemCount) + " " +
                   std::to_string(row.Bytes));
  }
  // Sizes as the Wine hives give them: UTF-16 names plus data (with its
  // NUL), plus key names. RunMRU: "a" 2 + 20, "MRUList" 14 + 4. TypedPaths:
  // 8 + 18. QmGoneApp: key 18, InstallLocation 30 + 58, DisplayName 22 + 18.
  // qmgone.exe: key 20, default value 0 + 76. QmGoneRun: 18 + 90.
  EXPECT_EQ(rows, (std::vector<std::string>{"运行对话框记录 " + kUser + "Explorer\\RunMRU 2 40",
                                            "地址栏输入记录 " + kUser + "Explorer\\TypedPaths 1 26",
                                            "失效的卸载信息 " + kUser + "Uninstall 1 146",
                                            "失效的程序路径 " + kUser + "App Paths 1 96",
                                            "失效的启动项 " + kUser + "Run 1 108"}));

  for (ResultRow& row : state_.ResultRows) row.Ticked = true;
  CleanPass(state_, *platform_, view_);
  EXPECT_TRUE(state_.ResultRows.empty()) << view_.Statuses().back();
  std::map<std::string, std::string> kept = before;
  for (auto it = kept.begin(); it != kept.end();) {
    it = it->second.find("Qm Kept App") == std::string::npos ? kept.erase(it) : std::next(it);
  }
  EXPECT_EQ(Present(), kept) << "exactly the junk went";

  // The backup, in the program's folder, is one regedit itself imports.
  ASSERT_EQ(state_.WrittenBackups.size(), 1u);
  EXPECT_NE(state_.WrittenBackups[0].find("\\Quillmoder\\registry-backups\\windows-test-"), std::string::npos);
  std::wstring command = L"regedit.exe /S \"" + fs::u8path(state_.WrittenBackups[0]).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Present(), before);
}

}  // namespace
}  // namespace qm::testing
