#include "KeyPresses.h"

namespace sv {

void KeyPresses::Down(std::uint8_t virtualKey) {
  if (down_[virtualKey]) return;
  down_[virtualKey] = true;
  pressed_[virtualKey] = true;
}

void KeyPresses::Up(std::uint8_t virtualKey) { down_[virtualKey] = false; }

bool KeyPresses::IsKeyNewlyDown(std::uint8_t virtualKey) {
  const bool newly = down_[virtualKey] && pressed_[virtualKey];
  pressed_[virtualKey] = false;
  return newly;
}

}  // namespace sv
