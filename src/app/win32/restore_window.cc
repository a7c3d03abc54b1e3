/*
 * Builds the modal restore window. It reads the backup list once at construction and shows it in a
 * list box in the same order, so a list index is also an index into backups_. The Restore button
 * stays disabled until a row is chosen. A double click, Enter or Restore calls RestoreChosen,
 * which asks first, through answerQuestion or a box, and then reports the result in the label.
 * Closing enables the owner again before the window is destroyed.
 */
#include "app/win32/restore_window.h"

#include <commctrl.h>

#include "app/texts.h"
#include "app/win32/message_box.h"
#include "clean/registry_restore.h"
#include "platform/text.h"

namespace qm::win32 {

namespace {

enum ControlId { kListId = 300, kRestoreId, kCloseId };

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr char kTitle[] = "恢复注册表";

// The texts the Qt restore window shares.
std::string Tr(const char* text) { return Translate("MainWindow", text); }

}  // namespace

RestoreWindow::RestoreWindow(HWND owner, Platform& platform)
    : owner_(owner), platform_(platform), backups_(RegistryBackups()) {
  // The client area is 520 by 260 scaled, grown to the outer frame size for this style.
  RECT frame{0, 0, Scaled(520), Scaled(260)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
  window_ = MakeOwnedWindow(L"QuillmoderRestore", *this, owner, Tr(kTitle), kStyle, kExtendedStyle,
                            frame.right - frame.left, frame.bottom - frame.top);
  if (!window_) return;
  label_ = MakeControl(window_, WC_STATICW,
                       backups_.empty() ? Tr("还没有注册表备份：清理注册表垃圾之前会自动备份。")
                                        : Tr("清理注册表垃圾前写下的备份，最新的在前："),
                       SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, {12, 12, 496, 20}, -1);
  list_ = MakeControl(window_, WC_LISTBOXW, "", WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY,
                      {12, 36, 496, 178}, kListId);
  for (const std::string& path : backups_) {
    // The list has no LBS_SORT, so rows keep backups_'s order; RestoreChosen depends on this.
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text::Widen(path).c_str()));
  }
  // The scroll width of 1200 scaled pixels lets paths longer than the 496-wide box scroll
  // sideways.
  SendMessageW(list_, LB_SETHORIZONTALEXTENT, Scaled(1200), 0);  // long paths scroll
  restore_ = MakeControl(window_, WC_BUTTONW, Tr("恢复"), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                         {324, 224, 88, 26}, kRestoreId);
  MakeControl(window_, WC_BUTTONW, Tr("关闭"), BS_PUSHBUTTON | WS_TABSTOP, {420, 224, 88, 26}, kCloseId);
  EnableWindow(restore_, FALSE);
  RECT around;
  // The window sits 24 scaled pixels right of and below the owner's top-left corner; without an
  // owner it stays where it was made.
  if (owner_ && GetWindowRect(owner_, &around)) {
    SetWindowPos(window_, nullptr, around.left + Scaled(24), around.top + Scaled(24), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  }
}

RestoreWindow::~RestoreWindow() {
  if (window_) DestroyWindow(window_);
}

void RestoreWindow::Run() {
  if (window_) RunModal(owner_, window_, list_);
}

void RestoreWindow::RestoreChosen() {
  const LRESULT chosen = SendMessageW(list_, LB_GETCURSEL, 0, 0);
  // LB_ERR means no row is chosen. The bounds check also covers a list longer than backups_.
  if (chosen == LB_ERR || static_cast<size_t>(chosen) >= backups_.size()) return;
  const std::string& file = backups_[static_cast<size_t>(chosen)];
  const std::string question = "把备份 " + file + " 里的注册表项恢复到本机的注册表吗？\n同名的值会被备份里的值替换。";
  // When a test sets answerQuestion, no box is shown.
  const bool yes = answerQuestion ? answerQuestion(question)
                                  : ShowBox(window_, question, Tr(kTitle), IDI_QUESTION,
                                            {{kRestoreId, Tr("恢复")}, {IDCANCEL, Shown("取消")}}) == kRestoreId;
  if (!yes) return;
  const RegStatus status = RestoreRegistryBackup(platform_, file);
  SetWindowText(label_, status == RegStatus::kOk ? "已恢复：" + file : RegStatusText(status) + "：" + file);
}

LRESULT RestoreWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kListId:
          // LBN_SELCHANGE and LBN_DBLCLK arrive only because the list has LBS_NOTIFY.
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            EnableWindow(restore_, SendMessageW(list_, LB_GETCURSEL, 0, 0) != LB_ERR);
          } else if (HIWORD(wParam) == LBN_DBLCLK) {
            RestoreChosen();
          }
          return 0;
        case kRestoreId:
        case IDOK:
          RestoreChosen();
          return 0;
        case kCloseId:
        case IDCANCEL:
          if (owner_) EnableWindow(owner_, TRUE);  // back first, so that it gets the activation
          DestroyWindow(window);
          return 0;
      }
      break;
    case WM_CLOSE:
      if (owner_) EnableWindow(owner_, TRUE);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // With window_ cleared, the destructor skips a second DestroyWindow.
      window_ = nullptr;
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace qm::win32
