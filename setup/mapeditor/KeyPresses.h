#pragma once

#include <bitset>
#include <cstdint>

namespace sv {

// The key editor's own record of the keyboard, built from the key events it receives (by
// virtual-key code): which keys are down, and which were pressed since they were last asked
// about. A key held down (the system repeating its press) counts as pressed once.
class KeyPresses {
 public:
  void Down(std::uint8_t virtualKey);
  void Up(std::uint8_t virtualKey);

  // True when the key is down and was pressed since the previous query for it; the query uses up
  // the press.
  bool IsKeyNewlyDown(std::uint8_t virtualKey);

 private:
  std::bitset<256> down_;
  std::bitset<256> pressed_;
};

}  // namespace sv
