#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VirtualKeyCodes.h"

namespace sv {

// The modifier keys an action code can hold are kVirtualKeyShift, kVirtualKeyCtrl and
// kVirtualKeyAlt.

// An action code is the eight-character text after "_ACTION = " in mapping.txt. Read as one
// hexadecimal number (the action value), byte 0 is the key's virtual-key code and bytes 1 to 3
// hold up to three modifier keys, filled in the order Alt, Ctrl, Shift. The value 0 means no
// action.

// Reads an action code: hexadecimal digits in either case, up to the first character that is not
// one; text without a leading digit ("NOT_DEFINED", "") gives 0. The field is eight characters
// wide, so only the first eight characters of a longer text count ("0000114d99" reads as 0x114D).
std::uint32_t ParseActionCode(std::string_view code);

// The eight characters for a key stroke: the held modifiers, then the key as two lower-case
// hexadecimal digits, "00" without a key. For example Ctrl with 0x50 gives "00001150".
std::string FormatActionCode(bool shift, bool ctrl, bool alt, std::optional<std::uint8_t> key);

// The key of an action value (byte 0).
constexpr std::uint8_t ActionKey(std::uint32_t actionValue) {
  return static_cast<std::uint8_t>(actionValue & 0xFF);
}

// The modifier part of an action value: bytes 1 to 3 as one number (the value shifted right by 8).
constexpr std::uint32_t ActionModifierPart(std::uint32_t actionValue) { return actionValue >> 8; }

// The modifier keys of an action value in byte order (byte 1 first), leaving out zero bytes.
std::vector<std::uint8_t> ActionModifierKeys(std::uint32_t actionValue);

}  // namespace sv
