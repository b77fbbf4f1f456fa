#pragma once

#include <cstdint>
#include <string>

namespace sv {

// The user's keyboard, addressed by Windows virtual-key codes (the codes stored in the files).
class KeyboardState {
 public:
  virtual ~KeyboardState() = default;

  // The name the system gives the key under the current layout ("A", ";", "Esc", ...), or empty
  // text when it has none.
  virtual std::string KeyName(std::uint8_t virtualKey) const = 0;

  // Whether the key is held down right now.
  virtual bool IsKeyDown(std::uint8_t virtualKey) const = 0;
};

}  // namespace sv
