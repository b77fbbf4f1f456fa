/*
 * Tracks, per virtual key, whether it is down and whether its press is still unconsumed. Down sets
 * both flags, IsKeyNewlyDown consumes the press, and Up returns the press's mask only when nothing
 * consumed it.
 */
#include "KeyPresses.h"

namespace sv {

bool KeyPresses::Down(std::uint8_t virtualKey, int mask) {
  if (down_[virtualKey]) return false;
  down_[virtualKey] = true;
  pressed_[virtualKey] = true;
  maskAtPress_[virtualKey] = static_cast<std::uint8_t>(mask);
  return true;
}

std::optional<int> KeyPresses::Up(std::uint8_t virtualKey) {
  const bool unasked = down_[virtualKey] && pressed_[virtualKey];
  down_[virtualKey] = false;
  pressed_[virtualKey] = false;
  if (!unasked) return std::nullopt;
  return maskAtPress_[virtualKey];
}

bool KeyPresses::IsKeyNewlyDown(std::uint8_t virtualKey) {
  const bool newly = down_[virtualKey] && pressed_[virtualKey];
  pressed_[virtualKey] = false;
  return newly;
}

}  // namespace sv
