#pragma once

#include <vector>

#include "InputSynth.h"

namespace sv {

// Records what the program sends: each key batch as it was handed over (code 0 records
// included), each mouse button event, and each cursor position set. The cursor is not clamped.
class SimInput final : public InputSynth {
 public:
  void SendKeys(std::span<const KeyRecord> records) override {
    keyBatches.emplace_back(records.begin(), records.end());
  }
  void SendMouseButton(MouseButtonEvent event) override { mouseButtons.push_back(event); }
  Point CursorPosition() override { return cursor; }
  void SetCursorPosition(Point position) override {
    cursor = position;
    cursorSets.push_back(position);
  }

  std::vector<std::vector<KeyRecord>> keyBatches;
  std::vector<MouseButtonEvent> mouseButtons;
  std::vector<Point> cursorSets;
  Point cursor{640, 512};
};

}  // namespace sv
