#pragma once

#include <memory>

#include "KeyboardState.h"
#include "WaylandInputSynth.h"
#include "WaylandKeymap.h"

namespace sv {

// The keyboard as a Wayland client may know it. Keys are named from the agent's own keymap (the
// names of a US keyboard), as the user's layout reaches a client only with the focus. A Wayland
// session tells no client which keys the user holds down, so a key counts as down only while the
// agent's own virtual keyboard holds it.
class WaylandKeyboardState final : public KeyboardState {
 public:
  WaylandKeyboardState(std::shared_ptr<const WaylandKeymap> keymap,
                       std::shared_ptr<const HeldKeys> held)
      : keymap_(std::move(keymap)), held_(std::move(held)) {}

  std::string KeyName(std::uint8_t virtualKey) const override {
    return keymap_->KeyName(virtualKey);
  }
  bool IsKeyDown(std::uint8_t virtualKey) const override { return held_->test(virtualKey); }

 private:
  std::shared_ptr<const WaylandKeymap> keymap_;
  std::shared_ptr<const HeldKeys> held_;
};

}  // namespace sv
