#pragma once

#include <cstdint>
#include <span>

#include "Geometry.h"

namespace sv {

// One keyboard input record: a Windows virtual-key code pressed or released.
struct KeyRecord {
  std::uint8_t virtualKey = 0;
  bool release = false;
  friend bool operator==(const KeyRecord&, const KeyRecord&) = default;
};

enum class MouseButtonEvent { LeftDown, LeftUp, RightDown, RightUp };

// Synthesised keyboard and mouse input into the system's input stream.
class InputSynth {
 public:
  virtual ~InputSynth() = default;

  // Sends the records as one batch, in order, with nothing from other sources in between.
  // Records for the virtual-key code 0 stand for no key and are passed over.
  virtual void SendKeys(std::span<const KeyRecord> records) = 0;

  virtual void SendMouseButton(MouseButtonEvent event) = 0;

  virtual Point CursorPosition() = 0;

  // Moves the pointer; positions off the screen are the system's to clamp.
  virtual void SetCursorPosition(Point position) = 0;
};

}  // namespace sv
