#pragma once

namespace sv {

// Whether this process runs in a Wayland session: WAYLAND_DISPLAY is set, or the session type
// says so.
bool InWaylandSession();

}  // namespace sv
