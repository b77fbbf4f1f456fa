/*
 * These tests cover ReadNumber, RoundHalfEven and ReadNumberAs. ReadNumber evaluates the decimal
 * text at the start of a string and gives 0 when there is none. RoundHalfEven rounds halves to the
 * even neighbour and returns no value when the result does not fit. ReadNumberAs reads, rounds,
 * and then refuses a value that falls outside the target type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NumberText.h"

namespace sv {
namespace {

TEST(ReadNumber, EvaluatesTheDecimalTextAtTheStart) {
  struct Case {
    const char* text;
    double value;
  };
  // Spaces are skipped anywhere among the digits, so "1 2 3" gives 123 and "- 4" gives -4. A tab
  // is not skipped: "\t5" gives 0, and "5\t6" stops at the tab. A second point ends the number, so
  // "1.2.3" gives 1.2.
  const Case cases[] = {
      {"42", 42},   {"   42", 42}, {"-3", -3},      {"+7", 7},      {"1 2 3", 123}, {"12 abc", 12},
      {"3.5", 3.5}, {".5", 0.5},   {"-.25", -0.25}, {"1.2.3", 1.2}, {"", 0},        {"abc", 0},
      {"-", 0},     {"\t5", 0},    {"5\t6", 5},     {"- 4", -4},    {"1 . 5", 1.5}, {"007", 7},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << c.text;
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(-3.5), -4);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  // 1e30 has no rounded value to return.
  EXPECT_FALSE(RoundHalfEven(1e30));
}

TEST(ReadNumberAs, RefusesValuesOutsideTheType) {
  EXPECT_EQ(ReadNumberAs<std::uint8_t>("255"), 255);
  // Rounding happens before the range check: 255.4 becomes 255, which is kept, and -0.4 becomes 0,
  // which is kept; -1 is refused.
  EXPECT_EQ(ReadNumberAs<std::uint8_t>("255.4"), 255);
  EXPECT_FALSE(ReadNumberAs<std::uint8_t>("256"));
  EXPECT_FALSE(ReadNumberAs<std::uint8_t>("-1"));
  EXPECT_EQ(ReadNumberAs<std::uint8_t>("-0.4"), 0);
  EXPECT_EQ(ReadNumberAs<std::int32_t>("-2147483648"), INT32_MIN);
  EXPECT_FALSE(ReadNumberAs<std::int32_t>("2147483648"));
  // Reading stops at the space, but the 35 digits before it are already out of range.
  EXPECT_EQ(ReadNumberAs<std::int32_t>("99999999999999999999999999999999999 x").has_value(), false);
}

TEST(ReadNumberAs, RefusesNumbersBeyondTheRangeOfADouble) {
  const std::string huge(400, '9');
  const std::string tiny = "0." + std::string(400, '0') + "1";
  // 400 nines overflow a double to HUGE_VAL, which no integer type accepts.
  EXPECT_EQ(ReadNumber(huge), HUGE_VAL);
  EXPECT_EQ(ReadNumber("-" + huge), -HUGE_VAL);
  EXPECT_FALSE(ReadNumberAs<std::uint8_t>(huge));
  EXPECT_FALSE(ReadNumberAs<std::int32_t>("-" + huge));
  EXPECT_FALSE(ReadNumberAs<std::int32_t>(huge + "." + std::string(400, '0')));
  // Too close to 0 to tell from it: 0, as the rounding would give.
  EXPECT_EQ(ReadNumber(tiny), 0.0);
  EXPECT_EQ(ReadNumberAs<std::uint8_t>(tiny), 0);
  // "7.000…1" reads as 7, because the tiny fraction is lost in the double.
  EXPECT_EQ(ReadNumberAs<std::uint8_t>("7" + tiny.substr(1)), 7);
}

}  // namespace
}  // namespace sv
