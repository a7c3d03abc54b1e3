/*
 * Builds the first window (four category check boxes in a group box, plus Start, Restore and Exit
 * buttons), runs its message loop and hands over to the results window. The constructor fills
 * SystemInfo, makes the controls and then disables each category the embedded rules do not cover,
 * giving it a tooltip. A start reads the ticks into the shared state through PrepareSearch. It
 * then opens and shows a ResultsWindow and destroys this window. WM_DESTROY clears window_, which
 * ends Run's loop, so Run returns that results window. The Restore button runs a modal
 * RestoreWindow inside the message handler.
 */
#include "app/win32/main_window.h"

#include <commctrl.h>

#include <utility>

#include "app/search_start.h"
#include "app/texts.h"
#include "app/win32/restore_window.h"
#include "platform/text.h"

namespace qm::win32 {

namespace {

// The ids run 100, 101, 102 and 103. Box k takes kFirstBoxId + k (103 to 106), so a new id must go
// before kFirstBoxId or it would collide with a box.
enum ControlId { kStartId = 100, kExitId, kRestoreId, kFirstBoxId };

struct CategoryChoice {
  const char* text;
  bool ticked;
};

// In JunkCategory order; system junk and browser junk are ticked at first.
constexpr std::array<CategoryChoice, 4> kCategoryBoxes = {{
    {"系统垃圾", true},
    {"注册表垃圾", false},
    {"浏览器垃圾", true},
    {"其他垃圾", false},
}};

// The main window's texts are the Qt main window's.
std::string Tr(const char* text) { return Translate("MainWindow", text); }

void SetTicked(HWND box, bool ticked) {
  SendMessageW(box, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The tool of `tips` for `control`: the parent's area of the control.
TOOLINFOW ToolOf(HWND parent, HWND control) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // TTF_SUBCLASS lets the tooltip watch the parent's mouse messages itself. Without TTF_IDISHWND,
  // uId is only a key, and the tool's area comes from rect.
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = parent;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  GetWindowRect(control, &tool.rect);
  // GetWindowRect gives screen coordinates; mapping its two corner points from the screen
  // (nullptr) turns them into the parent's client coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&tool.rect), 2);
  return tool;
}

// A tooltip on a disabled box: the tooltip control watches the parent's area
// of the box, because a disabled control receives no mouse messages.
void AddTip(HWND tips, HWND parent, HWND control, const std::wstring& text) {
  TOOLINFOW tool = ToolOf(parent, control);
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace

MainWindow::MainWindow(AppState& state, Platform& platform, std::string rulesBlob)
    : state_(state), platform_(platform), rulesBlob_(std::move(rulesBlob)) {
  state_.SystemInfo = ReadSystemInfo(platform_);
  window_ = MakeTopWindow(L"QuillmoderMain", *this, 50, 50, 298, 181);
  MakeControl(window_, WC_BUTTONW, Tr("清理项"), BS_GROUPBOX, {8, 16, 136, 128}, -1);
  for (int k = 0; k < 4; ++k) {
    // WS_GROUP on the first box starts a group, so arrow keys move among the four boxes. The Start
    // button's own WS_GROUP ends it.
    const DWORD group = k == 0 ? WS_GROUP : 0;
    boxes_[k] = MakeControl(window_, WC_BUTTONW, Tr(kCategoryBoxes[k].text), BS_AUTOCHECKBOX | WS_TABSTOP | group,
                            {16, 40 + 24 * k, 80, 16}, kFirstBoxId + k);
    SetTicked(boxes_[k], kCategoryBoxes[k].ticked);
  }
  start_ = MakeControl(window_, WC_BUTTONW, Tr("开始搜寻"), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                       {160, 24, 112, 32}, kStartId);
  restore_ = MakeControl(window_, WC_BUTTONW, Tr("恢复注册表..."), BS_PUSHBUTTON | WS_TABSTOP, {160, 72, 112, 24},
                         kRestoreId);
  exit_ = MakeControl(window_, WC_BUTTONW, Tr("退出"), BS_PUSHBUTTON | WS_TABSTOP, {160, 112, 112, 24}, kExitId);
  // This runs after the initial ticks, so a category without rules ends unticked even when
  // kCategoryBoxes ticks it at first.
  DisableCategoriesWithoutRules();
}

MainWindow::~MainWindow() {
  if (window_) DestroyWindow(window_);
}

void MainWindow::TickCategories(const std::array<int32_t, 4>& ticks) {
  for (int k = 0; k < 4; ++k) {
    // Skipping disabled boxes keeps a category without rules from being ticked by the command
    // line. Any value but 1 unticks: {1, 0, 2, 1} ticks boxes 0 and 3.
    if (IsWindowEnabled(boxes_[k])) SetTicked(boxes_[k], ticks[k] == 1);
  }
}

std::unique_ptr<ResultsWindow> MainWindow::Run() {
  ShowWindow(window_, SW_SHOW);
  SetFocus(start_);
  MSG message;
  // The condition is checked after each dispatch, so the loop ends as soon as WM_DESTROY has
  // cleared window_, or when WM_QUIT arrives.
  while (window_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The dialog handling gives Tab and arrow navigation; Enter and Escape arrive as IDOK and
    // IDCANCEL, which HandleMessage treats as Start and Exit.
    if (IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return std::move(results_);
}

void MainWindow::DisableCategoriesWithoutRules() {
  const std::array<bool, 4> withRules = CategoriesWithRules(rulesBlob_, state_.RulesKey);
  for (int k = 0; k < 4; ++k) {
    if (withRules[k]) continue;
    // The tooltip control is made only for the first box without rules, so tips_ stays null when
    // every category has rules; DpiChanged returns early then.
    if (!tips_) {
      tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                              window_, nullptr, GetModuleHandleW(nullptr), nullptr);
      // The tooltip's own font may hold no Chinese.
      SendMessageW(tips_, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(Dpi())), FALSE);
    }
    SetTicked(boxes_[k], false);
    EnableWindow(boxes_[k], FALSE);
    AddTip(tips_, window_, boxes_[k], text::Widen(Tr(kNoRulesTip)));
  }
}

void MainWindow::DpiChanged() {
  if (!tips_) return;
  SendMessageW(tips_, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(Dpi())), FALSE);
  // The boxes move when the DPI changes, so each tool's area is measured again from its box's new
  // place.
  for (HWND box : boxes_) {
    TOOLINFOW tool = ToolOf(window_, box);
    SendMessageW(tips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void MainWindow::StartSearch() {
  std::array<bool, 4> ticked{};
  for (int k = 0; k < 4; ++k) ticked[k] = SendMessageW(boxes_[k], BM_GETCHECK, 0, 0) == BST_CHECKED;
  // On failure the main window stays open and no results window exists, so Run goes on looping.
  if (!PrepareSearch(state_, rulesBlob_, ticked)) {
    ShowErrorBox(window_, kRulesFailedText, kRulesFailedTitle);
    return;
  }
  results_ = std::make_unique<ResultsWindow>(state_, platform_, rulesBlob_);
  results_->Show();  // shown first, so that the process never has no window
  // This leads to WM_DESTROY, whose clearing of window_ ends Run's loop; Run then returns
  // results_.
  DestroyWindow(window_);
}

LRESULT MainWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kStartId:
        case IDOK:
          StartSearch();
          return 0;
        case kRestoreId: {
          // Run blocks until the restore window closes; the window is destroyed when `restore`
          // goes out of scope.
          RestoreWindow restore(window, platform_);
          restore.Run();
          return 0;
        }
        case kExitId:
        case IDCANCEL:
          DestroyWindow(window);
          return 0;
      }
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace qm::win32
