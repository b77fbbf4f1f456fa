#pragma once

#include "KeyboardState.h"

namespace sv {

// The keyboard as Windows sees it: a key's name is the one the layout gives its scan code
// (GetKeyNameText), and a key is down when GetAsyncKeyState says so.
class Win32KeyboardState final : public KeyboardState {
 public:
  std::string KeyName(std::uint8_t virtualKey) const override;
  bool IsKeyDown(std::uint8_t virtualKey) const override;
};

}  // namespace sv
