// What both Win32 windows share: the UI font, pixel sizes scaled to the
// screen's DPI, making the top-level windows and their controls, and message
// boxes. Texts are UTF-8 here and UTF-16 only at the calls.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace qm::win32 {

// Client-area rectangles in 96-DPI pixels, as the Qt windows have them.
struct Box {
  int x, y, width, height;
};

// The system's DPI, which windows are made in.
int SystemDpi();
// `pixels` at 96 DPI in `dpi`, by default the system's.
int Scaled(int pixels, int dpi = SystemDpi());

// The system's Chinese UI font at 12 pixels scaled to `dpi`: Microsoft YaHei UI
// where there is one, else another font that holds Chinese, else the default
// GUI font. Made once per DPI, for the life of the process.
HFONT UiFont(int dpi = SystemDpi());

// The object behind a top-level window: MakeTopWindow and MakeOwnedWindow
// register a window class whose procedure hands each message to it. It keeps
// the window's DPI and the controls MakeControl made, so that a move to a
// monitor of another DPI (WM_DPICHANGED) puts the window in the rectangle the
// system suggests and the controls in their boxes and font for the new DPI.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // The DPI the window is laid out for: the system's at first, then that of
  // the monitor it was last moved to.
  int Dpi() const { return dpi_; }
  // `pixels` at 96 DPI in the window's DPI.
  int Scaled(int pixels) const;

  // Records `control` in `box` (96-DPI pixels) of its window's client area;
  // a control kept already moves to `box` from the next layout on.
  void KeepControl(HWND control, Box box);
  // Lays the window out for `dpi`: the kept controls' places and font, then
  // DpiChanged.
  void ApplyDpi(int dpi);

 protected:
  // What else scales with the DPI besides the kept controls: column widths,
  // tooltip areas, a layout measured from the texts.
  virtual void DpiChanged() {}

 private:
  int dpi_ = SystemDpi();
  std::vector<std::pair<HWND, Box>> controls_;
};

// A fixed-size top-level window titled "Quillmoder" at (x, y) whose frame is
// width × height, whose messages go to `host`.
HWND MakeTopWindow(const wchar_t* className, WindowHost& host, int x, int y, int width, int height);
// A window of `style` owned by `owner` (may be null) titled `title`, whose frame
// is width × height pixels, whose messages go to `host`; placed by the caller.
HWND MakeOwnedWindow(const wchar_t* className, WindowHost& host, HWND owner, const std::string& title,
                     DWORD style, DWORD extendedStyle, int width, int height);

// A child control of `parent` in its client area, in the UI font, kept by
// `parent`'s host.
HWND MakeControl(HWND parent, const wchar_t* className, const std::string& text, DWORD style, Box box,
                 int id);

// Shows `window` modally over `owner` (may be null) and runs its messages
// until it is destroyed: the owner is disabled meanwhile, `focus` (may be
// null) gets the focus first, and the owner is enabled and activated again
// at the end. A WM_QUIT met meanwhile ends the loop too, destroys the window
// and is posted again, for the loop that called.
void RunModal(HWND owner, HWND window, HWND focus);

std::string WindowText(HWND window);
void SetWindowText(HWND window, const std::string& text);

// Modal boxes with an OK button and the error or information icon (see
// message_box.h); `text` and `title` are shown in the interface language.
void ShowErrorBox(HWND parent, const std::string& text, const std::string& title);
void ShowNoticeBox(HWND parent, const std::string& text, const std::string& title);

// Tells the shell that the recycle bin may have emptied: Explorer's icon
// shows it full until then.
void UpdateRecycleBinIcon();

}  // namespace qm::win32
