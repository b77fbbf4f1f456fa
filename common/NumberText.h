#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sv {

// Evaluates a decimal number from the start of the text: leading blanks, an optional sign,
// digits (blanks between them are skipped) and an optional fraction. The number ends at the
// first character that cannot continue it; text without digits reads as 0. A number too large
// for a double reads as an infinity, which no type's range holds.
double ReadNumber(std::string_view text);

// Rounds to the nearest integer, halves to the even neighbour; nothing when the value does not
// fit in 64 bits.
std::optional<std::int64_t> RoundHalfEven(double value);

// ReadNumber, rounded half to even and checked against the range of the value's type.
template <typename T>
std::optional<T> ReadNumberAs(std::string_view text);

}  // namespace sv
