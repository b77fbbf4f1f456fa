#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

namespace sv {

// The key editor's own record of the keyboard, built from the key events it receives (by
// virtual-key code): which keys are down, and which were pressed since they were last asked
// about, with the modifiers held at the press. A key held down (the system repeating its press)
// counts as pressed once.
class KeyPresses {
 public:
  // False when the key was down already: the system repeating a held key.
  bool Down(std::uint8_t virtualKey, int mask);
  // The shift mask of the key's press when nothing asked about that press while the key was
  // down (a quick tap between two queries); nothing otherwise.
  std::optional<int> Up(std::uint8_t virtualKey);

  // True when the key is down and was pressed since the previous query for it; the query uses up
  // the press.
  bool IsKeyNewlyDown(std::uint8_t virtualKey);
  // The shift mask of the key's last press.
  int MaskAtPress(std::uint8_t virtualKey) const { return maskAtPress_[virtualKey]; }

 private:
  std::bitset<256> down_;
  std::bitset<256> pressed_;
  std::uint8_t maskAtPress_[256] = {};
};

}  // namespace sv
