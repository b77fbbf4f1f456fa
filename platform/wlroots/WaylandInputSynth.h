#pragma once

#include <bitset>
#include <memory>

#include "InputSynth.h"
#include "WaylandConnection.h"
#include "WaylandKeymap.h"

struct zwp_virtual_keyboard_v1;
struct zwlr_virtual_pointer_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace sv {

// The virtual-key codes the agent's own keyboard holds down, shared with the key state.
using HeldKeys = std::bitset<256>;

// Synthesised input through one virtual keyboard and one virtual pointer, made when the backend
// starts and kept for its whole life: the compositor drops the first stroke of a keyboard made
// just before it types. The keyboard brings its own keymap (WaylandKeymap); the modifier state
// that goes with each stroke is worked out from it here, as the compositor leaves that to the
// client. No Wayland client may ask where the pointer is: the position is the one this object
// last moved it to (the middle of the screen until the first move), so a mouse moved by hand in
// between is not seen.
class WaylandInputSynth final : public InputSynth {
 public:
  WaylandInputSynth(std::shared_ptr<WaylandConnection> connection,
                    std::shared_ptr<const WaylandKeymap> keymap, std::shared_ptr<HeldKeys> held);
  ~WaylandInputSynth() override;

  void SendKeys(std::span<const KeyRecord> records) override;
  void SendMouseButton(MouseButtonEvent event) override;
  Point CursorPosition() override;
  void SetCursorPosition(Point position) override;

 private:
  std::uint32_t Now() const;

  std::shared_ptr<WaylandConnection> wayland_;
  std::shared_ptr<const WaylandKeymap> keymap_;
  std::shared_ptr<HeldKeys> held_;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* xkbKeymap_ = nullptr;
  xkb_state* state_ = nullptr;
  Point cursor_;
};

}  // namespace sv
