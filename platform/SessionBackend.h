#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "InputSynth.h"
#include "KeyboardState.h"
#include "Result.h"
#include "WindowSystem.h"

namespace sv {

// What the desktop session serves through one backend (an X display, a Wayland compositor):
// key strokes and the pointer, the windows, and the keyboard's state, sharing the backend's one
// connection.
struct SessionServices {
  std::unique_ptr<InputSynth> input;  // made only when asked for
  std::unique_ptr<WindowSystem> windows;
  std::unique_ptr<KeyboardState> keyboard;
  // Whether this session offers what the backend needs, and why not. A backend that cannot serve
  // makes no services, except the last one of a list, which serves every session: its services
  // are then inert (they send nothing, find no window and name no key).
  Result<void> status;
  // What will not work in this session and why, a line each for standard error. Said also by a
  // backend that declines a session of its own kind which lacks part of what it needs.
  std::vector<std::string> problems;
  // The backend in words, as `--verbose` names it.
  std::string description;
};

// One entry of an ordered list of session backends.
struct SessionBackend {
  // The short name, as kSessionBackendVariable takes it ("wlroots", "x11").
  std::string_view name;
  // Connects to the session; `withInput` makes the key strokes and the pointer too (the setup
  // tool sends none).
  SessionServices (*open)(bool withInput);
};

// The environment variable that names the backend to try before the others.
inline constexpr char kSessionBackendVariable[] = "SONAVISTA_SESSION_BACKEND";

struct SessionChoice {
  std::string_view name;  // of the backend used
  SessionServices services;
  // What the backends tried said, in order, and why a named backend was not used.
  std::vector<std::string> problems;
};

// Opens the backends in the list's order and uses the first that serves this session; the one
// `named` (when not empty) is tried before all others. When none serves, the last one tried that
// made its services is used, inert; its status says why. The last backend of a list must always
// make its services.
SessionChoice ChooseSessionBackend(std::span<const SessionBackend> backends, bool withInput,
                                   std::string_view named);

}  // namespace sv
