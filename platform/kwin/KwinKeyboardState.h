#pragma once

#include <memory>

#include "KeyboardState.h"
#include "KwinConnection.h"
#include "KwinInputSynth.h"

namespace sv {

// The keyboard as a KWin client may know it: keys are named from the keymap KWin uses (a key its
// layout cannot type has no name), and a key counts as down only while the agent's own strokes
// hold it, as KWin tells no client which keys the user holds.
class KwinKeyboardState final : public KeyboardState {
 public:
  KwinKeyboardState(std::shared_ptr<KwinConnection> connection,
                    std::shared_ptr<const KwinHeldKeys> held)
      : kwin_(std::move(connection)), held_(std::move(held)) {}

  std::string KeyName(std::uint8_t virtualKey) const override {
    const auto keymap = kwin_->keymap();
    return keymap != nullptr ? keymap->KeyName(virtualKey) : std::string();
  }
  bool IsKeyDown(std::uint8_t virtualKey) const override { return held_->test(virtualKey); }

 private:
  std::shared_ptr<KwinConnection> kwin_;
  std::shared_ptr<const KwinHeldKeys> held_;
};

}  // namespace sv
