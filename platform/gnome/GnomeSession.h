#pragma once

#include "SessionBackend.h"

namespace sv {

// The session backend of GNOME Shell on Wayland: key strokes, the pointer and every window,
// native ones too, through the agent's Shell extension (extension/). The Shell loads extensions
// only at log-in: until the user logs in again, key strokes and the pointer go through mutter's
// remote desktop service and only XWayland's windows are found; opening the backend enables the
// extension for the user and its problems say that one log-out is needed.
SessionServices OpenGnomeSession(bool withInput);

}  // namespace sv
