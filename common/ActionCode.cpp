/*
 * Converts between action-code text and 32-bit action values: parsing reads up to eight
 * hexadecimal digits, formatting packs the held modifiers above the key byte, and
 * ActionModifierKeys unpacks bytes 1 to 3 again.
 */
#include "ActionCode.h"

#include <cstdio>
#include <utility>

namespace sv {

namespace {

constexpr std::size_t kActionCodeWidth = 8;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint32_t ParseActionCode(std::string_view code) {
  std::uint32_t value = 0;
  for (char c : code.substr(0, kActionCodeWidth)) {
    const int digit = HexDigitValue(c);
    if (digit < 0) break;
    // Each digit moves the earlier ones up four bits, so "1150" gives 0x1150; eight digits fill
    // exactly 32 bits, so nothing is shifted out.
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::string FormatActionCode(bool shift, bool ctrl, bool alt, std::optional<std::uint8_t> key) {
  std::uint32_t value = key.value_or(0);
  // The first held modifier goes into byte 1 and each further one into the next byte, so Ctrl with
  // Shift but no Alt puts Ctrl in byte 1 and Shift in byte 2.
  int shiftBy = 8;
  for (auto [held, modifier] : {std::pair{alt, kVirtualKeyAlt}, std::pair{ctrl, kVirtualKeyCtrl},
                                std::pair{shift, kVirtualKeyShift}}) {
    if (!held) continue;
    value |= std::uint32_t{modifier} << shiftBy;
    shiftBy += 8;
  }
  char text[kActionCodeWidth + 1];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

std::vector<std::uint8_t> ActionModifierKeys(std::uint32_t actionValue) {
  std::vector<std::uint8_t> keys;
  for (int shiftBy = 8; shiftBy <= 24; shiftBy += 8) {
    const auto byte = static_cast<std::uint8_t>(actionValue >> shiftBy & 0xFF);
    // Zero bytes are skipped, so a value with a gap between its modifier bytes yields only the
    // non-zero keys.
    if (byte != 0) keys.push_back(byte);
  }
  return keys;
}

}  // namespace sv
