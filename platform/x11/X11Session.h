#pragma once

#include "SessionBackend.h"

namespace sv {

// The session backend of an X display (on Wayland: XWayland), its services sharing one
// connection. It serves every session, so it comes last in the list: without a display its
// services are inert and the status says why; without the XTest extension the windows work but
// key strokes and the pointer do not.
SessionServices OpenX11Session(bool withInput);

}  // namespace sv
