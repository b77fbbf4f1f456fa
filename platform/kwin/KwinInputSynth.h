#pragma once

#include <array>
#include <bitset>
#include <memory>

#include "InputSynth.h"
#include "KwinConnection.h"

namespace sv {

// The virtual-key codes the agent holds down, shared with the key state.
using KwinHeldKeys = std::bitset<256>;

// Synthesised input through KWin's fake input, on the connection that lives as long as the
// backend. Each virtual key is typed with the key that gives its symbol in the keymap KWin uses
// now, with Shift or AltGr held around it where the symbol needs them. No Wayland client may ask
// where the pointer is: the position is the one this object last moved it to (the middle of the
// screen until the first move).
class KwinInputSynth final : public InputSynth {
 public:
  KwinInputSynth(std::shared_ptr<KwinConnection> connection, std::shared_ptr<KwinHeldKeys> held);
  ~KwinInputSynth() override;

  void SendKeys(std::span<const KeyRecord> records) override;
  void SendMouseButton(MouseButtonEvent event) override;
  Point CursorPosition() override;
  void SetCursorPosition(Point position) override;

 private:
  void Key(std::uint32_t code, bool press);

  std::shared_ptr<KwinConnection> kwin_;
  std::shared_ptr<KwinHeldKeys> held_;
  // The key code each held virtual key went down with, released with the same one even when the
  // keymap changed in between; 0: not held.
  std::array<std::uint32_t, 256> pressedWith_{};
  Point cursor_;
};

}  // namespace sv
