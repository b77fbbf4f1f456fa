#pragma once

#include "InputSynth.h"

namespace sv {

// Key strokes and the pointer through SendInput, which puts a batch into the input stream as
// one piece. Keys carry their scan code too, and the extended flag where the key has one (the
// arrows, Insert, Delete, ...), so that programs reading either see the right key.
class Win32InputSynth final : public InputSynth {
 public:
  void SendKeys(std::span<const KeyRecord> records) override;
  void SendMouseButton(MouseButtonEvent event) override;
  Point CursorPosition() override;
  void SetCursorPosition(Point position) override;
};

}  // namespace sv
