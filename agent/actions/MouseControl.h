#pragma once

#include <cstdint>

#include "InputSynth.h"

namespace sv {

// What one mouse report did: the button press it sent, if any, and how far the cursor went.
struct MouseEffect {
  bool pressedLeft = false;
  bool pressedRight = false;
  int dx = 0;
  int dy = 0;
};

// The remote's mouse keys: button presses the agent has sent and not yet released, and cursor
// steps. A press is sent once and a release only after a press.
class MouseControl {
 public:
  explicit MouseControl(InputSynth& input) : input_(input) {}

  // A mouse report (button code of kind 4): the button part by the low byte (0 releases both,
  // 2 or 3 presses left, 4 or 5 presses right), then the movement of bits 16-23 and 8-15.
  MouseEffect MouseAction(std::uint32_t code, std::uint32_t previousButtonCode,
                          std::int32_t mouseSpeed);

  // Releases the left button, then the right one, each only where held.
  void ReleaseMouseButtons();

  // Each down call is true when it sent a press (the button was not held).
  bool LeftButtonDown();
  void LeftButtonUp();
  bool RightButtonDown();
  void RightButtonUp();

  // Moves the cursor by the sign-and-magnitude steps h and v (bit 7 set: right or down) times
  // speed × 0.2, rounded. While the previous tick had a button code the cursor first jumps 1000
  // pixels right and down. Positions are not clamped. Returns the distance from where the cursor
  // was to where it is put.
  Point MoveCursor(std::uint8_t h, std::uint8_t v, std::uint32_t previousButtonCode,
                   std::int32_t mouseSpeed);

  bool LeftHeld() const { return (buttons_ & kLeft) != 0; }
  bool RightHeld() const { return (buttons_ & kRight) != 0; }

 private:
  static constexpr std::uint8_t kLeft = 1;
  static constexpr std::uint8_t kRight = 2;

  InputSynth& input_;
  std::uint8_t buttons_ = 0;
};

}  // namespace sv
