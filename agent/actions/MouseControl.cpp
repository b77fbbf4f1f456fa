/*
 * Turns mouse reports into synthetic button events and cursor moves through InputSynth. buttons_
 * records which buttons it has pressed, so each press is paired with one release.
 */
#include "MouseControl.h"

#include <cmath>

namespace sv {

namespace {

// 0x85 gives +5 and 0x05 gives −5; 0x80 and 0x00 both give 0.
int MovementStep(std::uint8_t byte) {
  const int magnitude = byte & 0x7F;
  return (byte & 0x80) != 0 ? magnitude : -magnitude;
}

int Advance(int position, std::uint8_t byte, std::int32_t mouseSpeed) {
  // The new position is rounded, not the step. Byte 0x03 at speed 1 from x = 100 gives 99.4, so
  // 99. Byte 0x85 at speed 3 gives 103.
  return static_cast<int>(
      std::lround(MovementStep(byte) * static_cast<double>(mouseSpeed) * 0.2 + position));
}

}  // namespace

MouseEffect MouseControl::MouseAction(std::uint32_t code, std::uint32_t previousButtonCode,
                                      std::int32_t mouseSpeed) {
  MouseEffect effect;
  // Buttons are handled before movement; low bytes 1 or above 5 only move the cursor.
  switch (code & 0xFF) {
    case 0:
      LeftButtonUp();
      RightButtonUp();
      break;
    case 2:
    case 3:
      effect.pressedLeft = LeftButtonDown();
      break;
    case 4:
    case 5:
      effect.pressedRight = RightButtonDown();
      break;
    default:
      break;
  }
  const Point moved =
      MoveCursor(static_cast<std::uint8_t>(code >> 16), static_cast<std::uint8_t>(code >> 8),
                 previousButtonCode, mouseSpeed);
  effect.dx = moved.x;
  effect.dy = moved.y;
  return effect;
}

void MouseControl::ReleaseMouseButtons() {
  LeftButtonUp();
  RightButtonUp();
}

bool MouseControl::LeftButtonDown() {
  if (LeftHeld()) return false;
  input_.SendMouseButton(MouseButtonEvent::LeftDown);
  buttons_ |= kLeft;
  return true;
}

void MouseControl::LeftButtonUp() {
  if (!LeftHeld()) return;
  input_.SendMouseButton(MouseButtonEvent::LeftUp);
  buttons_ &= ~kLeft;
}

bool MouseControl::RightButtonDown() {
  if (RightHeld()) return false;
  input_.SendMouseButton(MouseButtonEvent::RightDown);
  buttons_ |= kRight;
  return true;
}

void MouseControl::RightButtonUp() {
  if (!RightHeld()) return;
  input_.SendMouseButton(MouseButtonEvent::RightUp);
  buttons_ &= ~kRight;
}

Point MouseControl::MoveCursor(std::uint8_t h, std::uint8_t v, std::uint32_t previousButtonCode,
                               std::int32_t mouseSpeed) {
  const Point p = input_.CursorPosition();
  if (previousButtonCode != 0) input_.SetCursorPosition({p.x + 1000, p.y + 1000});
  const Point to{Advance(p.x, h, mouseSpeed), Advance(p.y, v, mouseSpeed)};
  input_.SetCursorPosition(to);
  // Measured from the position read before any jump. From (100,100) with h = 0x85, v = 0 and speed
  // 3, the cursor ends at (103,100) and (3,0) is returned.
  return {to.x - p.x, to.y - p.y};
}

}  // namespace sv
