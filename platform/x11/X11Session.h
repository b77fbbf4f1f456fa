#pragma once

#include <memory>

#include "InputSynth.h"
#include "KeyboardState.h"
#include "Result.h"
#include "WindowSystem.h"

namespace sv {

// The services that go through the X display, sharing one connection.
struct X11Services {
  std::unique_ptr<InputSynth> input;
  std::unique_ptr<WindowSystem> windows;
  std::unique_ptr<KeyboardState> keyboard;
  // Why there is no display, if there is none. The services are then still there, inert: they
  // send nothing, find no window and name no key.
  Result<void> status;
};

X11Services OpenX11Services();

}  // namespace sv
