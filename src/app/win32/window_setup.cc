/*
 * Gives both windows their font, DPI scaling, creation and modal loop. A top-level window's
 * procedure finds its WindowHost through GWLP_USERDATA, stored from the create parameter at
 * WM_NCCREATE. MakeControl asks the parent's host for the DPI and records the control, so that
 * WM_DPICHANGED can lead to ApplyDpi re-placing every recorded control and changing its font.
 * Fonts are made once per DPI and kept for the life of the process.
 */
#include "app/win32/window_setup.h"

#include <commctrl.h>

#include <array>
#include <map>

#include "app/texts.h"
#include "app/win32/message_box.h"
#include "app/win32/resources.h"
#include "platform/text.h"

// Exported by shell32 since Windows 2000; mingw-w64's headers leave it out.
extern "C" void WINAPI SHUpdateRecycleBinIcon();

namespace qm::win32 {

namespace {

// Scaled to the DPI before use: at 144 DPI it becomes MulDiv(12, 144, 96) = 18, and the negative
// lfHeight asks for a character height rather than a cell height.
constexpr int kFontPixels = 12;

// Chinese UI fonts in the order of preference: Windows' own, then those Wine
// finds among the host's fonts.
constexpr std::array<const wchar_t*, 4> kFontFaces = {L"Microsoft YaHei UI", L"Microsoft YaHei",
                                                      L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"};

// Any match is enough: the flag is set, and returning 0 ends the enumeration.
int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FontInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // `wanted` is zero-filled and at most LF_FACESIZE - 1 characters are copied, so the name always
  // keeps its terminator.
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// Takes the first face in kFontFaces that is installed and that CreateFontIndirectW accepts; if
// none qualifies, the stock GUI font, which is never deleted.
HFONT MakeUiFont(int dpi) {
  for (const wchar_t* face : kFontFaces) {
    if (!FontInstalled(face)) continue;
    LOGFONTW font{};
    font.lfHeight = -Scaled(kFontPixels, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    if (HFONT made = CreateFontIndirectW(&font)) return made;
  }
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Messages that arrive before WM_NCCREATE find no host yet and go to DefWindowProcW.
LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* host = reinterpret_cast<WindowHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!host) return DefWindowProcW(window, message, wParam, lParam);
  // The window is moved into the suggested rectangle first, then laid out for the new DPI (HIWORD
  // of wParam). The message is handled here and never reaches the host.
  if (message == WM_DPICHANGED) {
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    host->ApplyDpi(HIWORD(wParam));
    return 0;
  }
  // Labels and tick boxes on the window's own face colour.
  if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN) {
    // A transparent text background over the face brush, the same brush as the class background
    // set below.
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  return host->HandleMessage(window, message, wParam, lParam);
}

void RegisterHostClass(const wchar_t* className) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  // Registers each class name once per process; GetClassInfoExW fills the struct when the class
  // exists, so the struct is cleared before being filled.
  if (!GetClassInfoExW(instance, className, &windowClass)) {
    windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.lpfnWndProc = HostProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The program's icon on the title bar, the taskbar and Alt+Tab, each at the size the system shows.
    windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(QM_ICON), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(QM_ICON), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
  }
}

}  // namespace

// Read once and cached; falls back to 96 when the device reports no positive value.
int SystemDpi() {
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int found = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return found > 0 ? found : USER_DEFAULT_SCREEN_DPI;
  }();
  return dpi;
}

// MulDiv rounds to the nearest integer: 5 pixels at 120 DPI is 6.25, giving 6.
int Scaled(int pixels, int dpi) { return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI); }

HFONT UiFont(int dpi) {
  static std::map<int, HFONT> fonts;
  // operator[] inserts a null handle for an unseen DPI, and that null is what triggers making the
  // font.
  HFONT& font = fonts[dpi];
  if (!font) font = MakeUiFont(dpi);
  return font;
}

int WindowHost::Scaled(int pixels) const { return win32::Scaled(pixels, dpi_); }

// A control recorded twice keeps a single entry, with the newer box.
void WindowHost::KeepControl(HWND control, Box box) {
  for (auto& [kept, keptBox] : controls_) {
    if (kept == control) {
      keptBox = box;
      return;
    }
  }
  controls_.emplace_back(control, box);
}

void WindowHost::ApplyDpi(int dpi) {
  // Set first, because Scaled reads dpi_; DpiChanged runs last, so it sees the new DPI and the
  // controls already placed.
  dpi_ = dpi;
  for (const auto& [control, box] : controls_) {
    SetWindowPos(control, nullptr, Scaled(box.x), Scaled(box.y), Scaled(box.width), Scaled(box.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(dpi)), TRUE);
  }
  DpiChanged();
}

HWND MakeTopWindow(const wchar_t* className, WindowHost& host, int x, int y, int width, int height) {
  RegisterHostClass(className);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // No thick frame and no maximize box, so the size stays fixed. WS_EX_CONTROLPARENT lets dialog
  // navigation reach the child controls.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Placed at the system DPI, the same DPI the host's dpi_ starts from; &host reaches WM_NCCREATE
  // as lpCreateParams.
  return CreateWindowExW(WS_EX_CONTROLPARENT, className, L"Quillmoder", style, Scaled(x), Scaled(y),
                         Scaled(width), Scaled(height), nullptr, nullptr, instance, &host);
}

HWND MakeOwnedWindow(const wchar_t* className, WindowHost& host, HWND owner, const std::string& title,
                     DWORD style, DWORD extendedStyle, int width, int height) {
  RegisterHostClass(className);
  // Unlike MakeTopWindow, the width and height are not scaled here.
  return CreateWindowExW(extendedStyle, className, text::Widen(title).c_str(), style, CW_USEDEFAULT,
                         CW_USEDEFAULT, width, height, owner, nullptr, GetModuleHandleW(nullptr), &host);
}

HWND MakeControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style, Box box,
                 int id) {
  // A parent without a host gets the system DPI, and its controls are not recorded, so they never
  // re-scale.
  auto* host = reinterpret_cast<WindowHost*>(GetWindowLongPtrW(parent, GWLP_USERDATA));
  const int dpi = host ? host->Dpi() : SystemDpi();
  HWND control = CreateWindowExW(0, className, text::Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                                 Scaled(box.x, dpi), Scaled(box.y, dpi), Scaled(box.width, dpi),
                                 Scaled(box.height, dpi), parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                 nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(dpi)), FALSE);
  if (host && control) host->KeepControl(control, box);
  return control;
}

void RunModal(HWND owner, HWND window, HWND focus) {
  const bool ownerEnabled = owner && IsWindowEnabled(owner);
  // Only an owner that was enabled is disabled, and later enabled again.
  if (ownerEnabled) EnableWindow(owner, FALSE);
  ShowWindow(window, SW_SHOW);
  if (focus) SetFocus(focus);
  MSG message;
  bool quit = false;
  while (IsWindow(window)) {
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; either ends the loop.
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
      quit = true;
      break;
    }
    // Gives Tab, Enter and Escape their dialog meaning among the window's controls.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The owner is enabled before the window is destroyed, so activation can return to it rather
  // than to another program.
  if (ownerEnabled) EnableWindow(owner, TRUE);
  if (IsWindow(window)) DestroyWindow(window);
  if (owner) SetActiveWindow(owner);
  // The quit was meant for the loop that called us.
  if (quit) PostQuitMessage(static_cast<int>(message.wParam));
}

std::string WindowText(HWND window) {
  // One extra character for the terminator; an empty text gives a one-character buffer, length 0
  // and an empty result.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  std::string out;
  text::Narrow(text.data(), static_cast<size_t>(length), &out);
  return out;
}

void SetWindowText(HWND window, const std::string& text) { SetWindowTextW(window, text::Widen(text).c_str()); }

void ShowErrorBox(HWND parent, const std::string& text, const std::string& title) {
  // The text and title are translated through Shown, and the button label in the "MessageBox"
  // context.
  ShowBox(parent, Shown(text), Shown(title), IDI_ERROR, {{IDOK, Translate("MessageBox", "确定")}});
}

void ShowNoticeBox(HWND parent, const std::string& text, const std::string& title) {
  ShowBox(parent, Shown(text), Shown(title), IDI_INFORMATION, {{IDOK, Translate("MessageBox", "确定")}});
}

void UpdateRecycleBinIcon() { SHUpdateRecycleBinIcon(); }

}  // namespace qm::win32
