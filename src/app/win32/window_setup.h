// What both Win32 windows share: the UI font, pixel sizes scaled to the
// screen's DPI, making the top-level windows and their controls, and message
// boxes. Texts are UTF-8 here and UTF-16 only at the calls.
#pragma once

#include <windows.h>

#include <string>

namespace qm::win32 {

// Client-area rectangles in 96-DPI pixels, as the Qt windows have them.
struct Box {
  int x, y, width, height;
};

// Registers the window class `name` whose procedure hands each message to the
// object passed to MakeTopWindow (through its WindowHost base).
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// `scale` of the screen: DPI / 96.
double ScreenScale();
int Scaled(int pixels);

// The system's Chinese UI font at 12 pixels (scaled): Microsoft YaHei UI where
// there is one, else another font that holds Chinese, else the default GUI font.
HFONT UiFont();

// A fixed-size top-level window titled "Quillmoder" at (x, y) whose frame is
// width × height, whose messages go to `host`.
HWND MakeTopWindow(const wchar_t* className, WindowHost& host, int x, int y, int width, int height);
// A window of `style` owned by `owner` (may be null) titled `title`, whose frame
// is width × height pixels, whose messages go to `host`; placed by the caller.
HWND MakeOwnedWindow(const wchar_t* className, WindowHost& host, HWND owner, const std::string& title,
                     DWORD style, DWORD extendedStyle, int width, int height);

// A child control of `parent` in its client area, in the UI font.
HWND MakeControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style, Box box,
                 int id);

std::string WindowText(HWND window);
void SetWindowText(HWND window, const std::string& text);

// Modal boxes with an OK button ("确定") and the error or information icon
// (see message_box.h).
void ShowErrorBox(HWND parent, const std::string& text, const std::string& title);
void ShowNoticeBox(HWND parent, const std::string& text, const std::string& title);

// Tells the shell that the recycle bin may have emptied: Explorer's icon
// shows it full until then.
void UpdateRecycleBinIcon();

}  // namespace qm::win32
