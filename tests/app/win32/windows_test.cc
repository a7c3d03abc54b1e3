// The Win32 windows driven through their messages, on a temporary prefix's
// drive C: texts, places, tick boxes, a scan and a clean, the keys and the
// clipboard.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/clean_question.h"
#include "app/search_start.h"
#include "app/win32/main_window.h"
#include "app/win32/restore_window.h"
#include "app/win32/results_window.h"
#include "app/win32/texts.h"
#include "app/win32/window_setup.h"
#include "platform/text.h"
#include "rules/rules_decoder.h"
#include "rules_encoder.h"
#include "support/refused_listing.h"
#include "support/scoped_env.h"
#include "support/temp_prefix.h"
#include "support/test_registry.h"

namespace qm::testing {
namespace {

using win32::Box;
using win32::Scaled;
using win32::WindowText;

// Dispatches this thread's messages until `done` holds; false after 20 s.
bool PumpUntil(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  }
  return true;
}

// Where the control sits in its window's client area, in 96-DPI pixels scaled
// to `dpi`.
void ExpectPlace(HWND control, Box box, int dpi = win32::SystemDpi()) {
  RECT rect;
  ASSERT_TRUE(GetWindowRect(control, &rect));
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, Scaled(box.x, dpi)) << WindowText(control);
  EXPECT_EQ(rect.top, Scaled(box.y, dpi)) << WindowText(control);
  EXPECT_EQ(rect.right - rect.left, Scaled(box.width, dpi)) << WindowText(control);
  EXPECT_EQ(rect.bottom - rect.top, Scaled(box.height, dpi)) << WindowText(control);
}

// The pixel height of the control's font.
int FontHeight(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
  return std::abs(font.lfHeight);
}

std::vector<LONG> Corners(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// Tells `window` it moved to a monitor of `dpi`, suggesting `frame`; where the
// window is then.
RECT MovedToDpi(HWND window, int dpi, RECT frame) {
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
  RECT now{};
  GetWindowRect(window, &now);
  return now;
}

// The control's text as the system draws it: with the font it was given, or
// the system's own when it was given none.
HFONT ControlFont(HWND control) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Whether every character of `text` has a glyph in `font` (no empty box).
bool FontHoldsText(HFONT font, const std::wstring& text) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  std::vector<WORD> glyphs(text.size());
  const DWORD got =
      GetGlyphIndicesW(screen, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  if (got == GDI_ERROR) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (glyphs[i] == 0xffff && !iswspace(text[i])) return false;
  }
  return true;
}

std::wstring WideText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// What is wrong with the texts of `window`'s visible children: a character its
// font has no glyph for, or a text that needs more room than its control has,
// measured with the control's font wrapped at its width.
std::vector<std::string> TextFaults(HWND window) {
  std::vector<std::string> faults;
  auto check = [&](HWND child) {
    const std::wstring text = WideText(child);
    if (!IsWindowVisible(child) || text.empty()) return;
    const std::string name = WindowText(child);
    if (!FontHoldsText(ControlFont(child), text)) faults.push_back("missing glyph: " + name);
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (_wcsicmp(className, L"Static") != 0) return;
    RECT room;
    GetClientRect(child, &room);
    RECT needed = room;
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, ControlFont(child));
    DrawTextW(screen, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    if (needed.bottom > room.bottom || needed.right > room.right) faults.push_back("clipped: " + name);
  };
  std::vector<HWND> children;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM found) {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) check(child);
  return faults;
}

// Waits on another thread for the top-level window titled `title` that
// `open` shows modally, hands it to `look`, then cancels it. False when it
// never showed.
bool WithModalWindow(const char* title, const std::function<void()>& open, const std::function<void(HWND)>& look) {
  std::atomic<bool> seen{false};
  const std::wstring wanted = text::Widen(title);
  std::thread watcher([&] {
    for (int i = 0; i < 500 && !seen; ++i, Sleep(20)) {
      HWND box = FindWindowW(nullptr, wanted.c_str());
      if (!box || !IsWindowVisible(box)) continue;
      Sleep(100);  // laid out and painted
      look(box);
      seen = true;
      PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }
  });
  open();
  watcher.join();
  return seen;
}

// Whether the control shows in its window, shown or not yet.
bool Shown(HWND control) { return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

bool Ticked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::string CellText(HWND list, int row, int column) {
  wchar_t text[1024] = {};
  ListView_GetItemText(list, row, column, text, 1024);
  std::string out;
  text::Narrow(text, wcslen(text), &out);
  return out;
}

class Win32WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // Under Wine without a display no window can be made.
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!probe) GTEST_SKIP() << "no display to make windows on";
    DestroyWindow(probe);
    state_.RulesKey = EmbeddedRulesKey();
    // The tests are written in Chinese, whatever Wine's language is.
    win32::UseEnglish(false);
  }

  TempPrefix prefix_;
  std::unique_ptr<Platform> platform_ = prefix_.MakePlatform();
  AppState state_;
};

TEST_F(Win32WindowsTest, MainWindowHasTheBoxesAndButtonsInTheirPlaces) {
  win32::MainWindow window(state_, *platform_, EmbeddedRulesBlob());
  EXPECT_EQ(WindowText(window.Window()), "Quillmoder");
  const std::array<bool, 4> withRules = CategoriesWithRules(EmbeddedRulesBlob(), state_.RulesKey);
  const struct {
    const char* text;
    bool ticked;
  } boxes[] = {{"系统垃圾", true}, {"注册表垃圾", false}, {"浏览器垃圾", true}, {"其他垃圾", false}};
  for (int k = 0; k < 4; ++k) {
    HWND box = window.CategoryBox(k);
    EXPECT_EQ(WindowText(box), boxes[k].text);
    ExpectPlace(box, {16, 40 + 24 * k, 80, 16});
    EXPECT_EQ(IsWindowEnabled(box) != 0, withRules[k]) << k;
    EXPECT_EQ(Ticked(box), boxes[k].ticked && withRules[k]) << k;
  }
  EXPECT_EQ(WindowText(window.StartButton()), "开始搜寻");
  ExpectPlace(window.StartButton(), {160, 24, 112, 32});
  EXPECT_EQ(WindowText(window.ExitButton()), "退出");
  ExpectPlace(window.ExitButton(), {160, 112, 112, 24});
  EXPECT_EQ(WindowText(window.RestoreButton()), "恢复注册表...");
  ExpectPlace(window.RestoreButton(), {160, 72, 112, 24});
  EXPECT_TRUE(IsWindowEnabled(window.CategoryBox(1))) << "the registry has rules on Windows too";

  // A box without rules stays unticked whatever the start asks for.
  window.TickCategories({1, 1, 0, 1});
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Ticked(window.CategoryBox(k)), k != 2 && withRules[k]) << k;
}

// Moved to a monitor of 144 DPI and back, the windows take the rectangle the
// system suggests and their controls and fonts scale; the columns too.
TEST_F(Win32WindowsTest, WindowsFollowTheMonitorsDpi) {
  const int system = win32::SystemDpi();
  win32::MainWindow window(state_, *platform_, EmbeddedRulesBlob());
  for (const int dpi : {144, system}) {
    SCOPED_TRACE(dpi);
    const RECT frame{100, 60, 100 + Scaled(298, dpi), 60 + Scaled(181, dpi)};
    EXPECT_EQ(Corners(MovedToDpi(window.Window(), dpi, frame)), Corners(frame));
    ExpectPlace(window.CategoryBox(2), {16, 88, 80, 16}, dpi);
    ExpectPlace(window.StartButton(), {160, 24, 112, 32}, dpi);
    EXPECT_EQ(FontHeight(window.StartButton()), Scaled(12, dpi));
  }

  state_.SystemInfo = ReadSystemInfo(*platform_);
  ASSERT_TRUE(PrepareSearch(state_, EmbeddedRulesBlob(), {true, false, false, false}));
  win32::ResultsWindow results(state_, *platform_, EmbeddedRulesBlob());
  const RECT frame{0, 0, Scaled(620, 144), Scaled(368, 144)};
  EXPECT_EQ(Corners(MovedToDpi(results.Window(), 144, frame)), Corners(frame));
  ExpectPlace(results.ResultList(), {16, 40, 584, 248}, 144);
  ExpectPlace(results.CleanButton(), {480, 304, 120, 24}, 144);
  EXPECT_EQ(FontHeight(results.StatusLabel()), Scaled(12, 144));
  EXPECT_EQ(ListView_GetColumnWidth(results.ResultList(), kColumnPath), Scaled(350, 144));
  EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(results.CleanButton()); }));
}

// The restore list and the boxes run modally over their owner: it takes no
// input while they show and comes back when they close; a quit met meanwhile
// closes them and reaches the caller's loop.
TEST_F(Win32WindowsTest, ModalWindowsHoldTheirOwnerUntilTheyClose) {
  win32::MainWindow owner(state_, *platform_, EmbeddedRulesBlob());
  ShowWindow(owner.Window(), SW_SHOW);
  bool ownerHeld = false;
  HWND restoreWindow = nullptr;
  EXPECT_TRUE(WithModalWindow(
      "恢复注册表",
      [&] {
        win32::RestoreWindow restore(owner.Window(), *platform_);
        restoreWindow = restore.Window();
        restore.Run();
        EXPECT_EQ(restore.Window(), nullptr) << "closed";
      },
      [&](HWND) { ownerHeld = !IsWindowEnabled(owner.Window()); }));
  EXPECT_TRUE(ownerHeld);
  EXPECT_TRUE(IsWindowEnabled(owner.Window()));
  EXPECT_FALSE(IsWindow(restoreWindow));

  ownerHeld = false;
  const DWORD thread = GetCurrentThreadId();
  EXPECT_TRUE(WithModalWindow(
      "提示", [&] { win32::ShowNoticeBox(owner.Window(), "没有勾选任何项目，请先勾选要清理的垃圾。", "提示"); },
      [&](HWND) {
        ownerHeld = !IsWindowEnabled(owner.Window());
        PostThreadMessageW(thread, WM_QUIT, 7, 0);
        Sleep(200);  // the box's loop meets the quit before the cancel
      }));
  EXPECT_TRUE(ownerHeld);
  EXPECT_TRUE(IsWindowEnabled(owner.Window()));
  EXPECT_EQ(FindWindowW(nullptr, L"提示"), nullptr);
  MSG quit;
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit came back";
  EXPECT_EQ(quit.wParam, 7u);
}

// The restore list shows the backups newest first and puts the chosen one
// back into the registry after the question.
TEST_F(Win32WindowsTest, RestoreListRestoresTheChosenBackup) {
  QM_SKIP_OUTSIDE_WINE_TEST_PREFIX();
  const std::string local = MakeTempFolder();
  ScopedEnv localAppData("LOCALAPPDATA", local.c_str());
  const std::string key = "HKEY_CURRENT_USER\\Software\\QuillmoderTest\\restore-" + std::to_string(GetCurrentProcessId());
  const std::string older = RegistryBackupFolder() + "\\windows-PC-20261201-100000.reg";
  const std::string newer = RegistryBackupFolder() + "\\windows-PC-20261212-100000.reg";
  ASSERT_EQ(WriteRegFile(older, {RegSection{key, {RegStringValue("v", kRegSz, "older")}}}), RegStatus::kOk);
  ASSERT_EQ(WriteRegFile(newer, {RegSection{key, {RegStringValue("v", kRegSz, "newer")}}}), RegStatus::kOk);
  std::filesystem::last_write_time(std::filesystem::u8path(older),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  platform_->SetRegistry(OpenSystemRegistry(), RegStatus::kOk, "windows-PC");

  win32::RestoreWindow window(nullptr, *platform_);
  ASSERT_EQ(window.Backups(), (std::vector<std::string>{newer, older}));
  ASSERT_EQ(SendMessageW(window.List(), LB_GETCOUNT, 0, 0), 2);
  EXPECT_FALSE(IsWindowEnabled(window.RestoreButton())) << "nothing chosen yet";
  SendMessageW(window.List(), LB_SETCURSEL, 1, 0);
  std::string asked;
  window.answerQuestion = [&](const std::string& question) {
    asked = question;
    return false;
  };
  window.RestoreChosen();
  EXPECT_NE(asked.find(older), std::string::npos) << asked;
  RegValue value;
  EXPECT_EQ(platform_->GetRegistry()->ReadValue(key, "v", &value), RegStatus::kNotFound) << "the answer was no";

  window.answerQuestion = [](const std::string&) { return true; };
  window.RestoreChosen();
  std::string text;
  ASSERT_EQ(platform_->GetRegistry()->ReadValue(key, "v", &value), RegStatus::kOk);
  EXPECT_TRUE(RegValueText(value, &text));
  EXPECT_EQ(text, "older");
  EXPECT_EQ(WindowText(window.Label()), "已恢复：" + older);
  RemoveRegTree(HKEY_CURRENT_USER, L"Software\\QuillmoderTest\\restore-" + std::to_wstring(GetCurrentProcessId()));
  RemoveHostTree(local);
}

// Every text of the main window, the tooltip of a box without rules
// included, has its glyphs.
TEST_F(Win32WindowsTest, MainWindowTextsHaveTheirGlyphs) {
  const std::string onlySystemJunk =
      EncodeRules(R"({"Type":[{"系统垃圾":[{"说明":"测试","组":[{"Info":{"Name":"系统文件",)"
                  R"("Path":"C:\\junk\\","Rule":"*<SFIL>","Defaylt":"1"}}]}]},)"
                  R"({"注册表垃圾":[{"说明":"测试"}]},{"浏览器垃圾":[{"说明":"测试"}]},{"其他垃圾":[]}]})",
                  EmbeddedRulesKey(), EmbeddedRulesSalt(), EmbeddedRulesMask());
  win32::MainWindow window(state_, *platform_, onlySystemJunk);
  EXPECT_FALSE(IsWindowEnabled(window.CategoryBox(1)));
  EXPECT_EQ(TextFaults(window.Window()), std::vector<std::string>{});
  ASSERT_NE(window.Tooltips(), nullptr);
  EXPECT_TRUE(FontHoldsText(ControlFont(window.Tooltips()), text::Widen(kNoRulesTip)));
}

TEST_F(Win32WindowsTest, ExitClosesTheMainWindowWithoutResults) {
  win32::MainWindow window(state_, *platform_, EmbeddedRulesBlob());
  SendMessageW(window.ExitButton(), BM_CLICK, 0, 0);
  EXPECT_EQ(window.Window(), nullptr);
  EXPECT_EQ(window.Run(), nullptr);
}

TEST_F(Win32WindowsTest, StartRecordsTheTicksAndOpensTheResultsWindow) {
  win32::MainWindow window(state_, *platform_, EmbeddedRulesBlob());
  SendMessageW(window.CategoryBox(0), BM_CLICK, 0, 0);  // unticks system junk
  SendMessageW(window.StartButton(), BM_CLICK, 0, 0);
  EXPECT_EQ(window.Window(), nullptr);  // closed for good
  std::unique_ptr<win32::ResultsWindow> results = window.Run();
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(state_.CategoryFlags, (std::array<int32_t, 4>{0, 0, 1, 0}));
  EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(results->CleanButton()); }));
}

TEST_F(Win32WindowsTest, ResultsWindowScansAsksCleansAndClosesOnEscape) {
  state_.SystemInfo = ReadSystemInfo(*platform_);
  const std::string temp = state_.SystemInfo.WindowsDirectory + "\\Temp\\";
  prefix_.FileOfSize(temp + "a.tmp", 2048);
  prefix_.FileOfSize(temp + "sub\\b.log", 512);
  prefix_.FileOfSize(temp + "sub\\c.log", 512);
  prefix_.File("C:\\canary.txt", "keep");
  ASSERT_TRUE(PrepareSearch(state_, EmbeddedRulesBlob(), {true, false, false, false}));

  win32::ResultsWindow window(state_, *platform_, EmbeddedRulesBlob());
  EXPECT_EQ(WindowText(window.Window()), "Quillmoder");
  ExpectPlace(window.StatusLabel(), {16, 8, 576, 24});
  ExpectPlace(window.ResultList(), {16, 40, 584, 248});
  ExpectPlace(window.ExitButton(), {16, 304, 120, 24});
  ExpectPlace(window.Progress(), {152, 304, 312, 24});
  ExpectPlace(window.CleanButton(), {480, 304, 120, 24});
  EXPECT_EQ(WindowText(window.ExitButton()), "退出");
  EXPECT_EQ(WindowText(window.CleanButton()), "清理所有垃圾");
  EXPECT_TRUE(GetWindowLongPtrW(window.Progress(), GWL_STYLE) & PBS_MARQUEE);  // busy while scanning

  ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(window.CleanButton()); }));
  HWND list = window.ResultList();
  EXPECT_EQ(ListView_GetExtendedListViewStyle(list) & LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  ASSERT_EQ(ListView_GetItemCount(list), 1);
  EXPECT_EQ(CellText(list, 0, kColumnType), "系统临时文件");
  EXPECT_EQ(CellText(list, 0, kColumnSize), "3 KB");
  EXPECT_EQ(CellText(list, 0, kColumnPath), temp);
  EXPECT_TRUE(ListView_GetCheckState(list, 0));
  EXPECT_FALSE(GetWindowLongPtrW(window.Progress(), GWL_STYLE) & PBS_MARQUEE);
  EXPECT_EQ(TextFaults(window.Window()), std::vector<std::string>{});
  EXPECT_TRUE(FontHoldsText(ControlFont(ListView_GetToolTips(list)), L"系统临时文件"));

  // Double-clicking a row copies its path.
  ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
  NMHDR doubleClick{list, static_cast<UINT_PTR>(GetDlgCtrlID(list)), static_cast<UINT>(NM_DBLCLK)};
  SendMessageW(window.Window(), WM_NOTIFY, doubleClick.idFrom, reinterpret_cast<LPARAM>(&doubleClick));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE copied = GetClipboardData(CF_UNICODETEXT);
  std::string clipboard;
  if (copied) {
    const auto* text = static_cast<const wchar_t*>(GlobalLock(copied));
    text::Narrow(text, wcslen(text), &clipboard);
    GlobalUnlock(copied);
  }
  CloseClipboard();
  EXPECT_EQ(clipboard, temp);

  // The row's tip is its whole path, whatever the column shows of it.
  wchar_t tipText[INFOTIPSIZE] = L"-";
  NMLVGETINFOTIPW tip{};
  tip.hdr = {list, static_cast<UINT_PTR>(GetDlgCtrlID(list)), static_cast<UINT>(LVN_GETINFOTIPW)};
  tip.pszText = tipText;
  tip.cchTextMax = INFOTIPSIZE;
  tip.iItem = 0;
  SendMessageW(window.Window(), WM_NOTIFY, tip.hdr.idFrom, reinterpret_cast<LPARAM>(&tip));
  std::string tipped;
  text::Narrow(tipText, wcslen(tipText), &tipped);
  EXPECT_EQ(tipped, temp);

  // Unticked, the clean says so and asks nothing; ticked, it asks, and "清理"
  // cleans.
  std::vector<std::string> questions;
  window.answerQuestion = [&](const std::string& question) {
    questions.push_back(question);
    return true;
  };
  ListView_SetCheckState(list, 0, FALSE);
  // The notice is modal: another thread answers it once it shows.
  std::atomic<bool> noticed{false};
  std::thread answer([&] {
    for (int i = 0; i < 500 && !noticed; ++i, Sleep(20)) {
      if (HWND notice = FindWindowW(nullptr, L"提示")) noticed = PostMessageW(notice, WM_COMMAND, IDOK, 0);
    }
  });
  SendMessageW(window.CleanButton(), BM_CLICK, 0, 0);
  answer.join();
  EXPECT_TRUE(noticed);
  EXPECT_TRUE(questions.empty());
  ListView_SetCheckState(list, 0, TRUE);
  SendMessageW(window.CleanButton(), BM_CLICK, 0, 0);
  ASSERT_EQ(questions.size(), 1u);
  // The files that go, in the emptied folder too, not the folder.
  EXPECT_NE(questions[0].find("将删除 3 项垃圾"), std::string::npos) << questions[0];
  ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(window.CleanButton()) != 0; }));
  EXPECT_FALSE(prefix_.Exists(temp + "a.tmp"));
  EXPECT_FALSE(prefix_.Exists(temp + "sub\\b.log"));
  EXPECT_TRUE(prefix_.Exists("C:\\canary.txt"));
  EXPECT_EQ(ListView_GetItemCount(list), 0);

  MSG escape{list, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(window.TranslateKey(escape));
  EXPECT_EQ(window.Window(), nullptr);
  EXPECT_FALSE(state_.WorkerThread.joinable());
}

// A folder this user may not list is a row that says so, with no tick to
// take; the window then offers the rescan as administrator, which starts
// this program again through ShellExecuteExW with "runas", searching the
// same categories at once. Elevated, it offers nothing.
TEST_F(Win32WindowsTest, ARefusedFolderOffersTheRescanAsAdministrator) {
  state_.SystemInfo = ReadSystemInfo(*platform_);
  const std::string windows = state_.SystemInfo.WindowsDirectory;
  prefix_.FileOfSize(windows + "\\Temp\\a.tmp", 2048);
  prefix_.FileOfSize(windows + "\\Prefetch\\APP.EXE-1234.pf", 4096);
  RefusedListing refused(prefix_, windows + "\\Prefetch");
  for (bool elevated : {false, true}) {
    SCOPED_TRACE(elevated ? "elevated" : "not elevated");
    ASSERT_TRUE(PrepareSearch(state_, EmbeddedRulesBlob(), {true, false, false, false}));
    win32::ResultsWindow window(state_, *platform_, EmbeddedRulesBlob());
    window.elevated = elevated;
    struct Started {
      std::wstring verb, file, parameters;
    };
    std::vector<Started> started;
    window.startProgram = [&](SHELLEXECUTEINFOW* start) {
      started.push_back({start->lpVerb, start->lpFile, start->lpParameters ? start->lpParameters : L""});
      return TRUE;
    };
    EXPECT_FALSE(Shown(window.AdminButton()));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(window.CleanButton()) != 0; }));

    HWND list = window.ResultList();
    int refusedRow = -1;
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      if (CellText(list, row, kColumnPath) == windows + "\\Prefetch\\") refusedRow = row;
    }
    ASSERT_GE(refusedRow, 0);
    EXPECT_EQ(CellText(list, refusedRow, kColumnType), "【需要管理员权限】系统预读文件");
    EXPECT_EQ(CellText(list, refusedRow, kColumnSize), "0 KB");
    EXPECT_FALSE(ListView_GetCheckState(list, refusedRow));
    ListView_SetCheckState(list, refusedRow, TRUE);
    EXPECT_FALSE(ListView_GetCheckState(list, refusedRow)) << "no tick to take";
    EXPECT_EQ(CellText(list, 0, kColumnType), "系统临时文件");
    EXPECT_TRUE(ListView_GetCheckState(list, 0));

    if (elevated) {
      EXPECT_FALSE(Shown(window.AdminButton()));
      ExpectPlace(window.StatusLabel(), {16, 8, 576, 24});
      continue;
    }
    EXPECT_TRUE(Shown(window.AdminButton()));
    EXPECT_EQ(WindowText(window.AdminButton()), "以管理员身份重新扫描");
    ExpectPlace(window.AdminButton(), {400, 6, 200, 28});
    ExpectPlace(window.StatusLabel(), {16, 8, 376, 24});
    EXPECT_EQ(TextFaults(window.Window()), std::vector<std::string>{});

    SendMessageW(window.AdminButton(), BM_CLICK, 0, 0);
    ASSERT_EQ(started.size(), 1u);
    wchar_t program[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
    EXPECT_EQ(started[0].verb, L"runas");
    EXPECT_EQ(started[0].file, program);
    EXPECT_EQ(started[0].parameters, L"--start-search --category system");
    EXPECT_EQ(window.Window(), nullptr) << "the elevated program takes over";
    EXPECT_TRUE(prefix_.Exists(windows + "\\Temp\\a.tmp")) << "nothing cleaned";
  }
}

// The question before a clean, and the notice when nothing is ticked, show
// every line whole, in a font that holds its characters.
TEST_F(Win32WindowsTest, QuestionAndNoticeShowEveryLineWhole) {
  state_.SystemInfo = ReadSystemInfo(*platform_);
  prefix_.FileOfSize(state_.SystemInfo.WindowsDirectory + "\\Temp\\a.tmp", 2048);
  ASSERT_TRUE(PrepareSearch(state_, EmbeddedRulesBlob(), {true, false, false, false}));
  win32::ResultsWindow window(state_, *platform_, EmbeddedRulesBlob());
  ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(window.CleanButton()); }));
  ASSERT_EQ(ListView_GetItemCount(window.ResultList()), 1);

  std::vector<std::string> faults = {"not looked at"};
  EXPECT_TRUE(WithModalWindow(
      kCleanQuestionTitle, [&] { SendMessageW(window.CleanButton(), BM_CLICK, 0, 0); },
      [&](HWND box) { faults = TextFaults(box); }));
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_TRUE(prefix_.Exists(state_.SystemInfo.WindowsDirectory + "\\Temp\\a.tmp"));  // cancelled

  ListView_SetCheckState(window.ResultList(), 0, FALSE);
  faults = {"not looked at"};
  EXPECT_TRUE(WithModalWindow(
      kNothingTickedTitle, [&] { SendMessageW(window.CleanButton(), BM_CLICK, 0, 0); },
      [&](HWND box) { faults = TextFaults(box); }));
  EXPECT_EQ(faults, std::vector<std::string>{});
}

std::string ColumnTitle(HWND list, int column) {
  wchar_t title[64] = {};
  LVCOLUMNW header{};
  header.mask = LVCF_TEXT;
  header.pszText = title;
  header.cchTextMax = 64;
  ListView_GetColumn(list, column, &header);
  std::string out;
  text::Narrow(title, wcslen(title), &out);
  return out;
}

// With English chosen the windows show the Qt program's English texts, the
// rows, status lines and boxes the passes lead to included, and every text
// still fits and has its glyphs.
TEST_F(Win32WindowsTest, WindowsSpeakEnglishWhenChosen) {
  win32::UseEnglish(true);
  {
    win32::MainWindow window(state_, *platform_, EmbeddedRulesBlob());
    const char* boxes[] = {"System", "Registry", "Browsers", "Other"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(WindowText(window.CategoryBox(k)), boxes[k]);
    EXPECT_EQ(WindowText(window.StartButton()), "Start search");
    EXPECT_EQ(WindowText(window.ExitButton()), "Exit");
    EXPECT_EQ(TextFaults(window.Window()), std::vector<std::string>{});
  }

  state_.SystemInfo = ReadSystemInfo(*platform_);
  const std::string temp = state_.SystemInfo.WindowsDirectory + "\\Temp\\";
  prefix_.FileOfSize(temp + "a.tmp", 1024 * 1024);
  ASSERT_TRUE(PrepareSearch(state_, EmbeddedRulesBlob(), {true, false, false, false}));
  win32::ResultsWindow window(state_, *platform_, EmbeddedRulesBlob());
  EXPECT_EQ(WindowText(window.StatusLabel()), "Waiting...");
  EXPECT_EQ(WindowText(window.CleanButton()), "Clean all junk");
  HWND list = window.ResultList();
  EXPECT_EQ(ColumnTitle(list, kColumnType), "Junk type");
  EXPECT_EQ(ColumnTitle(list, kColumnPath), "Junk path");
  ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(window.CleanButton()); }));
  EXPECT_EQ(WindowText(window.StatusLabel()), "Scan done!  1 MB of junk found");
  ASSERT_EQ(ListView_GetItemCount(list), 1);
  EXPECT_EQ(CellText(list, 0, kColumnType), "System temporary files");
  EXPECT_EQ(CellText(list, 0, kColumnPath), temp);

  ListView_SetCheckState(list, 0, FALSE);
  std::vector<std::string> texts;
  EXPECT_TRUE(WithModalWindow(
      "Note", [&] { SendMessageW(window.CleanButton(), BM_CLICK, 0, 0); },
      [&](HWND box) {
        texts = TextFaults(box);
        EnumChildWindows(
            box,
            [](HWND child, LPARAM found) {
              reinterpret_cast<std::vector<std::string>*>(found)->push_back(WindowText(child));
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&texts));
      }));
  EXPECT_EQ(texts, (std::vector<std::string>{"", "Nothing is ticked: tick the junk to clean first.", "OK"}));
}

}  // namespace
}  // namespace qm::testing
