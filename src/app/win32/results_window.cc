#include "app/win32/results_window.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "app/clean_question.h"
#include "app/command_line.h"
#include "app/texts.h"
#include "app/win32/message_box.h"
#include "app/worker.h"
#include "clean/clean_pass.h"
#include "platform/text.h"
#include "scan/junk_scanner.h"
#include "scan/scan_pass.h"

namespace qm::win32 {

namespace {

enum ControlId { kListId = 100, kExitId, kCleanId, kProgressId, kAdminId };

// Posted by the update queue: apply what the workers queued. Then the error
// boxes they asked for.
constexpr UINT kApplyUpdates = WM_APP + 1;
constexpr UINT kShowErrors = WM_APP + 2;

// The progress bar counts in steps of a thousandth: byte counts do not fit its
// range.
constexpr int kProgressSteps = 1000;

// Rows whose items did not all go are drawn in this colour.
constexpr COLORREF kKeptRowColor = RGB(0xb0, 0x20, 0x20);

constexpr int kCleanButtonId = 1001;  // the question's "清理"

// The results window's texts are the Qt results window's.
std::string Tr(const char* text) { return Translate("ResultsWindow", text); }

struct Column {
  const char* title;
  int width;
};
constexpr Column kColumns[] = {{"垃圾类型", 150}, {"大小", 80}, {"垃圾路径", 350}};

// The status label, and the same beside the rescan button when it shows.
constexpr Box kStatusBox = {16, 8, 576, 24};
constexpr Box kStatusBesideAdminBox = {16, 8, 376, 24};
constexpr Box kAdminBox = {400, 6, 200, 28};

}  // namespace

ResultsWindow::ResultsWindow(AppState& state, Platform& platform, std::string rulesBlob)
    : state_(state),
      platform_(platform),
      rulesBlob_(std::move(rulesBlob)),
      updates_(*this, [this] { PostMessageW(window_, kApplyUpdates, 0, 0); }) {
  window_ = MakeTopWindow(L"QuillmoderResults", *this, 50, 50, 620, 368);
  status_ = MakeControl(window_, WC_STATICW, Tr("等待用户操作..."), SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE,
                        kStatusBox, -1);
  admin_ = MakeControl(window_, WC_BUTTONW, Tr("以管理员身份重新扫描"), BS_PUSHBUTTON | WS_TABSTOP, kAdminBox,
                       kAdminId);
  Button_SetElevationRequiredState(admin_, TRUE);  // BCM_SETSHIELD
  ShowWindow(admin_, SW_HIDE);
  list_ = MakeControl(window_, WC_LISTVIEWW, "",
                      LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                      {16, 40, 584, 248}, kListId);
  // The info tip shows a row's whole path, which its column may cut; in the
  // UI font, as paths may hold Chinese.
  ListView_SetExtendedListViewStyle(list_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER |
                                               LVS_EX_INFOTIP);
  SendMessageW(ListView_GetToolTips(list_), WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(Dpi())), FALSE);
  for (int column = 0; column < 3; ++column) {
    std::wstring title = text::Widen(Tr(kColumns[column].title));
    LVCOLUMNW header{};
    header.mask = LVCF_TEXT | LVCF_WIDTH;
    header.pszText = title.data();
    header.cx = Scaled(kColumns[column].width);
    ListView_InsertColumn(list_, column, &header);
  }
  exit_ = MakeControl(window_, WC_BUTTONW, Tr("退出"), BS_PUSHBUTTON | WS_TABSTOP, {16, 304, 120, 24}, kExitId);
  progress_ = MakeControl(window_, PROGRESS_CLASSW, "", 0, {152, 304, 312, 24}, kProgressId);
  clean_ = MakeControl(window_, WC_BUTTONW, Tr("清理所有垃圾"), BS_PUSHBUTTON | WS_TABSTOP, {480, 304, 120, 24},
                       kCleanId);
  EnableWindow(clean_, FALSE);

  SetProgress(0, 0);
  StartWorker(state_.WorkerThread, [this] {
    ScanPass(state_, platform_, updates_, rulesBlob_);
    updates_.SetProgress(0, -1);
  });
}

ResultsWindow::~ResultsWindow() {
  StopWorker(state_.WorkerThread, updates_);
  if (window_) DestroyWindow(window_);
}

void ResultsWindow::DpiChanged() {
  for (int column = 0; column < 3; ++column) ListView_SetColumnWidth(list_, column, Scaled(kColumns[column].width));
  SendMessageW(ListView_GetToolTips(list_), WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(Dpi())), FALSE);
}

void ResultsWindow::Show() {
  ShowWindow(window_, SW_SHOW);
  SetFocus(list_);
}

void ResultsWindow::Run() {
  MSG message;
  while (window_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (TranslateKey(message) || IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool ResultsWindow::TranslateKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || !window_ ||
      (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
    return false;
  }
  if (message.wParam == VK_ESCAPE) {
    Close();
    return true;
  }
  if (message.wParam == 'C' && GetKeyState(VK_CONTROL) < 0) {
    CopySelectedPath();
    return true;
  }
  return false;
}

int ResultsWindow::AppendRow(const std::string& type) {
  const std::string shown = Shown(type);
  std::wstring text = text::Widen(shown);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = ListView_GetItemCount(list_);
  item.pszText = text.data();
  const int row = ListView_InsertItem(list_, &item);
  rows_.insert(rows_.begin() + row, {.name = shown});
  return row;
}

void ResultsWindow::SetCell(int row, int column, const std::string& text) {
  if (row < 0 || row >= ListView_GetItemCount(list_) || column < kColumnType || column > kColumnPath) return;
  // Paths are shown as they are; the other cells in the interface language.
  const std::string shown = column == kColumnPath ? text : Shown(text);
  std::wstring value = text::Widen(shown);
  ListView_SetItemText(list_, row, column, value.data());
  if (column == kColumnType) rows_[row].name = shown;
}

void ResultsWindow::DeleteRow(int row) {
  if (row < 0 || row >= ListView_GetItemCount(list_)) return;
  ListView_DeleteItem(list_, row);
  rows_.erase(rows_.begin() + row);
}

void ResultsWindow::DeleteAllRows() {
  ListView_DeleteAllItems(list_);
  rows_.clear();
}

void ResultsWindow::SetStatus(const std::string& text) { SetWindowText(status_, Shown(text)); }

// The button comes back when a pass has ended; so do the tick boxes, which a
// clean made read-only while it ran.
void ResultsWindow::EnableCleanButton(bool enabled) {
  EnableWindow(clean_, enabled);
  if (enabled) ticksEditable_ = true;
}

void ResultsWindow::SetRowTicked(int row, bool ticked) {
  if (row < 0 || row >= ListView_GetItemCount(list_)) return;
  settingTick_ = true;
  ListView_SetCheckState(list_, row, ticked);
  settingTick_ = false;
}

// The reason leads the type cell, so that a narrow column cuts the rule's name
// and never the reason.
void ResultsWindow::SetRowReason(int row, const std::string& reason) {
  if (row < 0 || row >= ListView_GetItemCount(list_)) return;
  Row& shown = rows_[row];
  shown.kept = !reason.empty();
  // A folder it could not list holds nothing to tick (a registry row that
  // needs the same rights may hold entries, ticked, which the user may untick).
  shown.needsAdmin = reason == kNeedsAdminReason && !ListView_GetCheckState(list_, row);
  if (reason == kNeedsAdminReason && !elevated) OfferAdminRescan();
  std::wstring text = text::Widen(WithReason(reason, shown.name));
  ListView_SetItemText(list_, row, kColumnType, text.data());
}

void ResultsWindow::SetProgress(int64_t done, int64_t total) {
  const LONG_PTR style = GetWindowLongPtrW(progress_, GWL_STYLE);
  if (total == 0) {  // busy
    SetWindowLongPtrW(progress_, GWL_STYLE, style | PBS_MARQUEE);
    SendMessageW(progress_, PBM_SETMARQUEE, TRUE, 0);
    return;
  }
  SendMessageW(progress_, PBM_SETMARQUEE, FALSE, 0);
  SetWindowLongPtrW(progress_, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
  SendMessageW(progress_, PBM_SETRANGE32, 0, kProgressSteps);
  const double share =
      total < 0 ? 0.0 : std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
  SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(share * kProgressSteps), 0);
}

void ResultsWindow::ShowError(const std::string& text, const std::string& title) {
  errors_.emplace_back(text, title);
  PostMessageW(window_, kShowErrors, 0, 0);
}

bool ResultsWindow::StopRequested() { return updates_.StopRequested(); }

void ResultsWindow::AskToClean() {
  // The button is enabled only once a pass has ended, so no worker writes the
  // state from here on.
  JoinWorker(state_.WorkerThread);
  CopyTicks(ListTicks(), state_);
  if (NothingTicked(state_)) {
    ShowNoticeBox(window_, kNothingTickedText, kNothingTickedTitle);
    return;
  }
  if (Ask(CleanQuestionText(SelectedForClean(state_), CleanPlaceText(state_)))) StartCleanPass();
}

bool ResultsWindow::Ask(const std::string& question) {
  if (answerQuestion) return answerQuestion(question);
  return ShowBox(window_, Shown(question), Shown(kCleanQuestionTitle), IDI_QUESTION,
                 {{kCleanButtonId, Shown(kConfirmCleanText)}, {IDCANCEL, Shown(kCancelCleanText)}}) ==
         kCleanButtonId;
}

void ResultsWindow::StartCleanPass() {
  if (updates_.StopRequested()) return;  // the window is closing
  // Disabled here at once, not only by the pass: its own update reaches the
  // window later, and a second click meanwhile must not start a second clean.
  EnableWindow(clean_, FALSE);
  // The clean has taken the ticks: a tick changed now would change nothing.
  ticksEditable_ = false;
  StartWorker(state_.WorkerThread, [this] {
    CleanPass(state_, platform_, updates_);
    UpdateRecycleBinIcon();
  });
}

void ResultsWindow::OfferAdminRescan() {
  if (GetWindowLongPtrW(admin_, GWL_STYLE) & WS_VISIBLE) return;  // offered already
  KeepControl(status_, kStatusBesideAdminBox);
  SetWindowPos(status_, nullptr, Scaled(kStatusBesideAdminBox.x), Scaled(kStatusBesideAdminBox.y),
               Scaled(kStatusBesideAdminBox.width), Scaled(kStatusBesideAdminBox.height), SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(admin_, SW_SHOW);
}

void ResultsWindow::RescanAsAdmin() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) return;
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  const std::wstring parameters = text::Widen(SearchAgainOptions(state_.CategoryFlags));
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOASYNC;
  start.hwnd = window_;
  start.lpVerb = L"runas";
  start.lpFile = program.c_str();
  start.lpParameters = parameters.c_str();
  start.nShow = SW_SHOWNORMAL;
  // Refused (the user said no to the system's question): this window stays.
  if (startProgram && startProgram(&start)) Close();
}

std::vector<bool> ResultsWindow::ListTicks() const {
  std::vector<bool> ticks;
  for (int row = 0; row < ListView_GetItemCount(list_); ++row) ticks.push_back(ListView_GetCheckState(list_, row));
  return ticks;
}

void ResultsWindow::Close() {
  StopWorker(state_.WorkerThread, updates_);
  if (window_) DestroyWindow(window_);
}

void ResultsWindow::CopySelectedPath() {
  const int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
  if (row < 0) return;
  wchar_t path[MAX_PATH * 4] = {};
  ListView_GetItemText(list_, row, kColumnPath, path, static_cast<int>(std::size(path)));
  const size_t bytes = (wcslen(path) + 1) * sizeof(wchar_t);
  if (!OpenClipboard(window_)) return;
  EmptyClipboard();
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    memcpy(GlobalLock(memory), path, bytes);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

LRESULT ResultsWindow::HandleListNotice(NMHDR* notice) {
  switch (notice->code) {
    case LVN_ITEMCHANGING: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(notice);
      const bool tickChange = (change->uChanged & LVIF_STATE) &&
                              ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK);
      const bool needsAdmin = change->iItem >= 0 && static_cast<size_t>(change->iItem) < rows_.size() &&
                              rows_[change->iItem].needsAdmin;
      // TRUE refuses the change.
      return tickChange && (!ticksEditable_ || needsAdmin) && !settingTick_;
    }
    case NM_DBLCLK:
      CopySelectedPath();
      return 0;
    case LVN_GETINFOTIP: {
      auto* tip = reinterpret_cast<NMLVGETINFOTIP*>(notice);
      if (tip->cchTextMax > 0) {
        ListView_GetItemText(list_, tip->iItem, kColumnPath, tip->pszText, tip->cchTextMax);
      }
      return 0;
    }
    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(notice);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const size_t row = draw->nmcd.dwItemSpec;
        if (row < rows_.size() && rows_[row].kept) draw->clrText = kKeptRowColor;
      }
      return CDRF_DODEFAULT;
    }
  }
  return 0;
}

LRESULT ResultsWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kApplyUpdates:
      updates_.ApplyQueued();
      return 0;
    case kShowErrors:
      while (!errors_.empty()) {
        const auto [text, title] = errors_.front();
        errors_.erase(errors_.begin());
        ShowErrorBox(window, text, title);
      }
      return 0;
    case WM_NOTIFY: {
      auto* notice = reinterpret_cast<NMHDR*>(lParam);
      if (notice->idFrom == kListId) return HandleListNotice(notice);
      break;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kCleanId:
          AskToClean();
          return 0;
        case kAdminId:
          RescanAsAdmin();
          return 0;
        case kExitId:
        case IDCANCEL:
          Close();
          return 0;
      }
      break;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace qm::win32
