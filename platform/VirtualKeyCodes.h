#pragma once

#include <cstdint>

namespace sv {

// The virtual-key codes (the Windows numbering, which the map file stores) that the program
// itself names; the rest travel as numbers from the map file to the keyboard.
inline constexpr std::uint8_t kVirtualKeyLeftButton = 0x01;
inline constexpr std::uint8_t kVirtualKeyRightButton = 0x02;
inline constexpr std::uint8_t kVirtualKeyMiddleButton = 0x04;
inline constexpr std::uint8_t kVirtualKeyShift = 0x10;
inline constexpr std::uint8_t kVirtualKeyCtrl = 0x11;
inline constexpr std::uint8_t kVirtualKeyAlt = 0x12;
inline constexpr std::uint8_t kVirtualKeyNextTrack = 0xB0;
inline constexpr std::uint8_t kVirtualKeyPreviousTrack = 0xB1;
inline constexpr std::uint8_t kVirtualKeyStop = 0xB2;
inline constexpr std::uint8_t kVirtualKeyPlayPause = 0xB3;

}  // namespace sv
