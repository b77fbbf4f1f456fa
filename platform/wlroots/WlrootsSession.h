#pragma once

#include <memory>
#include <string>
#include <vector>

#include "InputSynth.h"
#include "KeyboardState.h"
#include "Result.h"
#include "WindowSystem.h"

namespace sv {

// The services that go through a Wayland compositor, sharing one connection.
struct WaylandServices {
  std::unique_ptr<InputSynth> input;
  std::unique_ptr<WindowSystem> windows;
  std::unique_ptr<KeyboardState> keyboard;
  // Why the compositor cannot serve them: no connection, or a protocol it lacks (then `missing`
  // says, for each one, what would not work). The services are made only when it can.
  Result<void> status;
  std::vector<std::string> missing;
};

// Whether this process runs in a Wayland session: WAYLAND_DISPLAY is set, or the session type
// says so.
bool InWaylandSession();

// Connects to the compositor; `withInput` makes the virtual keyboard and pointer too (the setup
// tool needs none).
WaylandServices OpenWaylandServices(bool withInput);

}  // namespace sv
