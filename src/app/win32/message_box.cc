/*
 * Draws a modal box by hand: an owned popup with an icon, a text label and a row of buttons, the
 * first one the default. The constructor makes the controls, then LayOut sizes everything from the
 * text as the UI font measures it, and CenterOnParent places the box. Run shows the box modally
 * until a button, Enter, Escape or closing stores pressed_ and Finish destroys the window. LayOut
 * runs again when the DPI changes. ShowBox builds one on the stack and returns the pressed id.
 */
#include "app/win32/message_box.h"

#include <commctrl.h>

#include <algorithm>

#include "app/win32/window_setup.h"
#include "platform/text.h"

namespace qm::win32 {

namespace {

// In 96-DPI pixels.
constexpr int kMargin = 16;
// With kMargin, these give a text column that starts at 16 + 32 + 12 = 60 pixels at 96 DPI.
constexpr int kIconSize = 32;
constexpr int kGap = 12;
constexpr int kTextWidth = 400;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonPadding = 24;

constexpr UINT kTextFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;

// The size `text` takes in the UI font for `dpi`: its widest line, wrapped at
// `maxWidth` pixels.
SIZE TextExtent(const std::wstring& text, int maxWidth, int dpi) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, UiFont(dpi));
  RECT natural{0, 0, 0, 0};
  DrawTextW(screen, text.c_str(), -1, &natural, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  RECT wrapped{0, 0, std::min<LONG>(natural.right, maxWidth), 0};
  DrawTextW(screen, text.c_str(), -1, &wrapped, DT_CALCRECT | kTextFormat);
  // The old font goes back into the screen DC before it is released.
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return {wrapped.right, wrapped.bottom};
}

class BoxWindow final : public WindowHost {
 public:
  BoxWindow(HWND parent, const std::string& text, const std::string& title, const wchar_t* icon,
            const std::vector<BoxButton>& buttons)
      : parent_(parent), text_(text::Widen(text)), icon_(icon), buttons_(buttons) {
    window_ = MakeOwnedWindow(L"QuillmoderBox", *this, parent, title, kStyle, kExtendedStyle, 0, 0);
    if (!window_) return;
    picture_ = MakeControl(window_, WC_STATICW, "", SS_ICON, {}, -1);
    label_ = MakeControl(window_, WC_STATICW, text, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, {}, -1);
    for (size_t i = 0; i < buttons_.size(); ++i) {
      const DWORD kind = i == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON;
      buttonWindows_.push_back(
          MakeControl(window_, WC_BUTTONW, buttons_[i].text, kind | WS_TABSTOP, {}, buttons_[i].id));
    }
    LayOut();
    CenterOnParent();
  }

  // Places the controls around the text as the UI font draws it, and sizes
  // the box to hold them.
  void LayOut() {
    const SIZE textSize = TextExtent(text_, Scaled(kTextWidth), Dpi());
    std::vector<int> widths;
    int buttonsWidth = 0;
    for (const BoxButton& button : buttons_) {
      // Half a gap goes between buttons and none before the first. Two 88-pixel buttons give 88 +
      // 6 + 88 = 182.
      if (!widths.empty()) buttonsWidth += Scaled(kGap) / 2;
      widths.push_back(std::max(Scaled(kButtonWidth),
                                static_cast<int>(TextExtent(text::Widen(button.text), MAXSHORT, Dpi()).cx) +
                                    Scaled(kButtonPadding)));
      buttonsWidth += widths.back();
    }
    const int textLeft = Scaled(kMargin + kIconSize + kGap);
    // Example at 96 DPI: text 300 by 40 with those buttons gives width max(60 + 300, 182) + 16 =
    // 376. The button row starts at 16 + max(40, 32) + 16 = 72, and the height is 72 + 26 + 16 =
    // 114.
    const int clientWidth = std::max(textLeft + static_cast<int>(textSize.cx), buttonsWidth) + Scaled(kMargin);
    const int textHeight = std::max(static_cast<int>(textSize.cy), Scaled(kIconSize));
    const int buttonsTop = Scaled(kMargin) + textHeight + Scaled(kMargin);
    const int clientHeight = buttonsTop + Scaled(kButtonHeight) + Scaled(kMargin);

    RECT frame{0, 0, clientWidth, clientHeight};
    // This turns the client size into the outer window size for this style, so the caption and
    // frame do not eat into the layout.
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int iconSize = Scaled(kIconSize);
    SetWindowPos(picture_, nullptr, Scaled(kMargin), Scaled(kMargin), iconSize, iconSize, SWP_NOZORDER);
    // LR_SHARED loads the system icon as a shared image, which the system owns, so nothing here
    // destroys it.
    SendMessageW(picture_, STM_SETICON,
                 reinterpret_cast<WPARAM>(LoadImageW(nullptr, icon_, IMAGE_ICON, iconSize, iconSize, LR_SHARED)), 0);
    // Centred on the icon when the text is lower than it.
    SetWindowPos(label_, nullptr, textLeft, Scaled(kMargin) + (textHeight - static_cast<int>(textSize.cy)) / 2,
                 textSize.cx, textSize.cy, SWP_NOZORDER);
    // Right-aligned: with width 376 and row 182, the first button starts at 376 - 16 - 182 = 178.
    int left = clientWidth - Scaled(kMargin) - buttonsWidth;
    for (size_t i = 0; i < buttonWindows_.size(); ++i) {
      SetWindowPos(buttonWindows_[i], nullptr, left, buttonsTop, widths[i], Scaled(kButtonHeight), SWP_NOZORDER);
      left += widths[i] + Scaled(kGap) / 2;
    }
  }

  int Run() {
    // If window creation failed, the caller sees the same answer as a closed box.
    if (!window_) return IDCANCEL;
    RunModal(parent_, window_, buttonWindows_.empty() ? nullptr : buttonWindows_.front());
    return pressed_;
  }

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_COMMAND: {
        int id = LOWORD(wParam);
        // Enter maps to the first button. With {{1001, ...}, {IDCANCEL, ...}}, Enter returns 1001.
        // With no buttons, IDOK stays and is not known.
        if (id == IDOK) id = buttons_.empty() ? IDOK : buttons_.front().id;  // Enter
        const bool known = id == IDCANCEL || std::any_of(buttons_.begin(), buttons_.end(),
                                                         [id](const BoxButton& b) { return b.id == id; });
        // Commands from other ids go to DefWindowProcW and leave the box open.
        if (!known) break;
        pressed_ = id;
        Finish();
        return 0;
      }
      case WM_CLOSE:
        // The caption's close button and Alt+F4 count as Cancel.
        pressed_ = IDCANCEL;
        Finish();
        return 0;
      case WM_DESTROY:
        window_ = nullptr;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

 protected:
  void DpiChanged() override { LayOut(); }

 private:
  // The owner comes back before the box goes, so that it gets the activation.
  void Finish() {
    if (parent_) EnableWindow(parent_, TRUE);
    DestroyWindow(window_);
  }

  void CenterOnParent() {
    RECT box, around;
    GetWindowRect(window_, &box);
    // Without an owner, or when its rectangle cannot be read, the box is centred on the work area.
    if (!parent_ || !GetWindowRect(parent_, &around)) {
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
    }
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const int x = around.left + ((around.right - around.left) - width) / 2;
    const int y = around.top + ((around.bottom - around.top) - height) / 2;
    // Each coordinate is clamped at 0. A 300-wide box over a 100-wide owner at x 0 would start at
    // -100 and goes to 0 instead.
    SetWindowPos(window_, nullptr, std::max(0, x), std::max(0, y), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }

  static constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  static constexpr DWORD kExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

  HWND parent_;
  const std::wstring text_;
  const wchar_t* icon_;
  std::vector<BoxButton> buttons_;
  HWND window_ = nullptr;
  HWND picture_ = nullptr;
  HWND label_ = nullptr;
  std::vector<HWND> buttonWindows_;
  // Starting at IDCANCEL means any ending other than a button press reads as cancel.
  int pressed_ = IDCANCEL;
};

}  // namespace

int ShowBox(HWND parent, const std::string& text, const std::string& title, const wchar_t* icon,
            const std::vector<BoxButton>& buttons) {
  BoxWindow box(parent, text, title, icon, buttons);
  return box.Run();
}

}  // namespace qm::win32
