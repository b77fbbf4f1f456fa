#pragma once

#include <cstdint>

namespace sv {

// A button code is what one tick read from the receiver: the kind in the top byte, below it the
// button's index (or, for mouse reports, the movement and the button byte). 0 means no button.
enum ButtonKind : std::uint8_t {
  kApplicationKey = 1,
  kProgramButton = 2,
  kVolumeKey = 3,
  kMouseReport = 4,
  kPowerKey = 5,
};

constexpr std::uint32_t ButtonCode(ButtonKind kind, std::uint32_t index) {
  return static_cast<std::uint32_t>(kind) << 24 | index;
}
inline std::uint8_t KindOf(std::uint32_t code) { return static_cast<std::uint8_t>(code >> 24); }
inline std::uint8_t IndexOf(std::uint32_t code) { return static_cast<std::uint8_t>(code); }

}  // namespace sv
