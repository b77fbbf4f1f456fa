#pragma once

#include <functional>
#include <vector>

#include "InputSynth.h"
#include "WindowSystem.h"

namespace sv {

// Records what the program sends: each key batch as it was handed over (code 0 records
// included) with the window that had the input focus when it arrived, each mouse button event,
// and each cursor position set. The cursor is not clamped.
class SimInput final : public InputSynth {
 public:
  void SendKeys(std::span<const KeyRecord> records) override {
    keyBatches.emplace_back(records.begin(), records.end());
    keyTargets.push_back(focusedWindow ? focusedWindow() : 0);
  }
  void SendMouseButton(MouseButtonEvent event) override { mouseButtons.push_back(event); }
  Point CursorPosition() override { return cursor; }
  void SetCursorPosition(Point position) override {
    cursor = position;
    cursorSets.push_back(position);
  }

  // Which window has the input focus now; without it every batch is recorded as reaching 0.
  std::function<WindowId()> focusedWindow;

  std::vector<std::vector<KeyRecord>> keyBatches;
  std::vector<WindowId> keyTargets;  // one per batch
  std::vector<MouseButtonEvent> mouseButtons;
  std::vector<Point> cursorSets;
  Point cursor{640, 512};
};

}  // namespace sv
