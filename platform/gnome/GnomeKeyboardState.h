#pragma once

#include <memory>

#include "GnomeInputSynth.h"
#include "KeyboardState.h"

namespace sv {

// The keyboard on GNOME Shell: keys are named as XWayland names them (under the user's layout,
// which the Shell hands on to XWayland). No client is told which keys the user holds down, so a
// key counts as down while the agent holds it, or while XWayland sees it held.
class GnomeKeyboardState final : public KeyboardState {
 public:
  GnomeKeyboardState(std::unique_ptr<KeyboardState> xwayland,
                     std::shared_ptr<const GnomeHeldKeys> held)
      : xwayland_(std::move(xwayland)), held_(std::move(held)) {}

  std::string KeyName(std::uint8_t virtualKey) const override {
    return xwayland_->KeyName(virtualKey);
  }
  bool IsKeyDown(std::uint8_t virtualKey) const override {
    return held_->test(virtualKey) || xwayland_->IsKeyDown(virtualKey);
  }

 private:
  std::unique_ptr<KeyboardState> xwayland_;
  std::shared_ptr<const GnomeHeldKeys> held_;
};

}  // namespace sv
