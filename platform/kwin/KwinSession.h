#pragma once

#include "SessionBackend.h"

namespace sv {

// The session backend of KDE Plasma's Wayland sessions: key strokes and the pointer through
// KWin's fake input, the windows through a script of ours inside KWin, over one Wayland
// connection and one script for the whole run. It serves a Wayland session whose KWin is on the
// session bus; KWin lets a program synthesise input only when a desktop entry for its executable
// asks for it: without one, it says so and declines.
SessionServices OpenKwinSession(bool withInput);

}  // namespace sv
