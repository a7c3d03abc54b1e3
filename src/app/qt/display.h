// Whether the windows can open. Qt aborts the process when it finds no
// display; the program asks first, and says so itself in one line.
#pragma once

#include <QString>

namespace qm {

// True when the environment names a screen Qt can use: DISPLAY or
// WAYLAND_DISPLAY for the desktop platforms, or a QT_QPA_PLATFORM that needs
// neither (offscreen, vnc, ...).
bool DisplayAvailable();

// The line printed when the windows cannot open: what is missing, and how to
// run without a window.
QString NoDisplayMessage();

// While held, Qt's messages are kept back instead of printed, and a fatal one
// (Qt found no screen after all, say a DISPLAY that cannot be reached) ends
// the process with NoDisplayMessage() (and Qt's first kept message on the
// same line) and exit code 1. Released, the kept
// messages are printed as Qt would have printed them.
void HoldQtMessages(bool hold);

}  // namespace qm
