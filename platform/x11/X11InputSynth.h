#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "InputSynth.h"
#include "X11Connection.h"
#include "X11Keymap.h"

namespace sv {

// Synthesised input through the XTest extension. Each virtual-key code is sent as the key code
// that produces its keysym unshifted in the current keyboard mapping; a keysym the layout lacks
// is mapped onto an unused key code first, which stays mapped for later strokes and is given
// back when this object ends.
class X11InputSynth final : public InputSynth {
 public:
  explicit X11InputSynth(std::shared_ptr<X11Connection> connection);
  ~X11InputSynth() override;

  void SendKeys(std::span<const KeyRecord> records) override;
  void SendMouseButton(MouseButtonEvent event) override;
  Point CursorPosition() override;
  void SetCursorPosition(Point position) override;

 private:
  KeyCode Borrow(X11Keymap& keymap, KeySym sym, const std::vector<KeyCode>& inUse);

  std::shared_ptr<X11Connection> x_;
  std::vector<KeyCode> borrowed_;  // oldest first
};

}  // namespace sv
