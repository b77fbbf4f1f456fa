#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "KeyboardState.h"

namespace sv {

// The setup tool's own names of the 256 virtual-key codes, in mixed case as written; every
// display upper-cases them. Codes 0x00 and 0xFF have empty names.
const std::array<std::string, 256>& KeyNameTable();

// The display prefix of a modifier part (an action value shifted right by 8): "SHIFT- ",
// "CTRL- ", "ALT- ", "CTRL-SHIFT- ", "SHIFT-ALT- ", "CTRL-ALT- " or "CTRL-SHIFT-ALT- " for the
// seven modifier sets an action code can hold, empty for any other value.
std::string_view ModifierPrefix(std::uint32_t modifierPart);

// The name shown for a key: the system's name when it is exactly one character (one UTF-8 code
// point, as the keyboard returns it), so that letters, digits and punctuation follow the user's
// layout; otherwise (and for the space bar, whose character is blank) the table's name,
// upper-cased, without the "Windows 2000/XP: " that begins the names of the media keys and the
// extra mouse buttons.
std::string KeyDisplayName(const KeyboardState& keyboard, std::uint8_t virtualKey);

// The readable form of an action code: the modifier prefix followed by the key's display name,
// the whole upper-cased by Unicode's rules. "00101174" shows as "CTRL-SHIFT- F5". Codes that
// are not hexadecimal read as 0 and show the (empty) name of key 0.
std::string ActionDisplayText(const KeyboardState& keyboard, std::string_view code);

}  // namespace sv
