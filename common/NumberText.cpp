/*
 * Turns loosely written decimal text into a double, and then into a range-checked integer.
 * ReadNumber gathers the sign, digits and one point into a clean string for std::from_chars.
 * RoundHalfEven then rounds the value and bounds it to 64 bits, and ReadNumberAs checks the target
 * type's limits. Only the three explicitly instantiated types can be used from other files.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace sv {

double ReadNumber(std::string_view text) {
  std::string number;
  std::size_t i = 0;
  // Only spaces count as blanks, so a tab ends the number. Because blanks are skipped before every
  // character, "1 2" reads as 12.
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skipBlanks();
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    // A plus sign is dropped rather than copied, since from_chars does not accept a leading '+'.
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool digits = false, fraction = false;
  for (;; ++i) {
    skipBlanks();
    if (i >= text.size()) break;
    char c = text[i];
    if (c >= '0' && c <= '9') {
      number += c;
      digits = true;
    } else if (c == '.' && !fraction) {
      number += c;
      fraction = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  // from_chars needs a whole part, so "-.5" becomes "-0.5" and ".5" becomes "0.5".
  if (number.front() == '-' && number.size() > 1 && number[1] == '.') number.insert(1, "0");
  if (number.front() == '.') number.insert(0, "0");
  double value = 0.0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Beyond double's range: a whole part that is not 0 is too large for any type, anything
    // else is too close to 0 to tell from it.
    std::string_view whole = std::string_view(number).substr(0, number.find('.'));
    if (whole.find_first_of("123456789") != std::string_view::npos) {
      value = number.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
  }
  return value;
}

std::optional<std::int64_t> RoundHalfEven(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double rounded = std::nearbyint(value);  // the default rounding mode is half to even
  // The bounds are -2^63 and 2^63. The upper one is excluded because 2^63 does not fit in int64,
  // while -2^63 does.
  if (rounded < -9.2233720368547758e18 || rounded >= 9.2233720368547758e18) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

template <typename T>
std::optional<T> ReadNumberAs(std::string_view text) {
  auto rounded = RoundHalfEven(ReadNumber(text));
  if (!rounded || *rounded < std::numeric_limits<T>::min() ||
      *rounded > std::numeric_limits<T>::max()) {
    return std::nullopt;
  }
  return static_cast<T>(*rounded);
}

template std::optional<std::uint8_t> ReadNumberAs<std::uint8_t>(std::string_view);
template std::optional<std::int16_t> ReadNumberAs<std::int16_t>(std::string_view);
template std::optional<std::int32_t> ReadNumberAs<std::int32_t>(std::string_view);

}  // namespace sv
