// Modal boxes of the Win32 windows: an icon, a text and buttons, all in the
// UI font, laid out by measuring the text in that font. The system's message
// box and task dialog measure with fonts of their own, which may hold no
// Chinese (Wine's do not) and wrap or cut the text once the font is changed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qm::win32 {

struct BoxButton {
  int id;
  std::string text;
};

// Shows `text` under `title` with the system icon `icon` (IDI_INFORMATION...)
// and `buttons` from left to right, `buttons[0]` the default, until one is
// pressed; `parent` is disabled meanwhile. Returns the id of the button
// pressed, IDCANCEL when the box was closed or Escape pressed.
int ShowBox(HWND parent, const std::string& text, const std::string& title, const wchar_t* icon,
            const std::vector<BoxButton>& buttons);

}  // namespace qm::win32
