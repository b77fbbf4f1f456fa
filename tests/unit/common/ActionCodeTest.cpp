/*
 * Checks the text form of action codes and how their values split. ParseActionCode reads up to
 * eight hexadecimal characters and stops at the first other one; FormatActionCode writes eight
 * lower-case hex digits with the key in the low byte and the chosen modifiers packed upward from
 * the next byte. ActionKey, ActionModifierPart and ActionModifierKeys take a value apart again.
 */
#include <gtest/gtest.h>

#include "ActionCode.h"

namespace sv {
namespace {

using Keys = std::vector<std::uint8_t>;

TEST(ParseActionCode, ReadsHexadecimalUpToTheFirstOtherCharacter) {
  struct Case {
    std::string code;
    std::uint32_t value;
  };
  // A leading non-hex character gives 0, while trailing text is ignored, so "11x50" stops after
  // "11".
  const Case cases[] = {
      {"00001150", 0x1150},
      {"00001273", 0x1273},
      {"0011122e", 0x11122E},
      {"0011122E", 0x11122E},
      {"0000114d", 0x114D},
      {"0000114D", 0x114D},
      {"101112ff", 0x101112FF},
      {"FFFFFFFF", 0xFFFFFFFF},
      {"00000000", 0},
      {"NOT_DEFINED", 0},
      {"", 0},
      {" 0001150", 0},
      {"g0001150", 0},
      {"1150 ", 0x1150},
      {"11x50", 0x11},
      {"0000114dXYZ", 0x114D},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseActionCode(c.code), c.value) << c.code;
}

TEST(ParseActionCode, CountsOnlyTheFirstEightCharacters) {
  // Characters after the eighth are not read, so "123456789abc" gives 0x12345678.
  EXPECT_EQ(ParseActionCode("0000114d99"), 0x114Du);
  EXPECT_EQ(ParseActionCode("123456789abc"), 0x12345678u);
}

TEST(FormatActionCode, FillsModifierBytesInTheOrderAltCtrlShift) {
  struct Case {
    bool shift, ctrl, alt;
    std::string code;
  };
  // Present modifiers fill the bytes above the key in the order alt, ctrl, shift; shift alone thus
  // takes the first byte as 0x10, and all three give 0x12, 0x11, 0x10.
  const Case cases[] = {
      {false, false, false, "00000050"}, {true, false, false, "00001050"},
      {false, true, false, "00001150"},  {false, false, true, "00001250"},
      {true, true, false, "00101150"},   {true, false, true, "00101250"},
      {false, true, true, "00111250"},   {true, true, true, "10111250"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatActionCode(c.shift, c.ctrl, c.alt, 0x50), c.code) << c.shift << c.ctrl << c.alt;
  }
}

TEST(FormatActionCode, WritesTheKeyInLowerCaseAndZerosWithoutAKey) {
  EXPECT_EQ(FormatActionCode(false, true, true, 0x2E), "0011122e");
  EXPECT_EQ(FormatActionCode(false, false, true, 0x73), "00001273");
  // A missing key writes 00 in the low byte, the same as a key of 0.
  EXPECT_EQ(FormatActionCode(true, false, false, std::nullopt), "00001000");
  EXPECT_EQ(FormatActionCode(false, false, false, std::nullopt), "00000000");
  EXPECT_EQ(FormatActionCode(false, false, false, 0xAB), "000000ab");
  EXPECT_EQ(FormatActionCode(false, false, false, 0x00), "00000000");
  EXPECT_EQ(FormatActionCode(true, true, true, 0xFF), "101112ff");
}

// Every modifier set written and read back gives the key and the modifiers in byte order.
TEST(ActionCode, FormatThenParseRoundTripsEveryModifierSet) {
  for (int set = 0; set < 8; ++set) {
    const bool shift = set & 1, ctrl = set & 2, alt = set & 4;
    Keys expectedModifiers;
    if (alt) expectedModifiers.push_back(kVirtualKeyAlt);
    if (ctrl) expectedModifiers.push_back(kVirtualKeyCtrl);
    if (shift) expectedModifiers.push_back(kVirtualKeyShift);
    for (int key : {0x01, 0x2E, 0x41, 0x7B, 0xDC, 0xFE}) {
      const std::string code = FormatActionCode(shift, ctrl, alt, std::uint8_t(key));
      ASSERT_EQ(code.size(), 8u);
      const std::uint32_t value = ParseActionCode(code);
      EXPECT_EQ(ActionKey(value), key) << code;
      EXPECT_EQ(ActionModifierKeys(value), expectedModifiers) << code;
    }
  }
}

TEST(ActionCode, SplitsAValueIntoKeyAndModifiers) {
  struct Case {
    std::uint32_t value;
    std::uint8_t key;
    std::uint32_t modifierPart;
    Keys modifiers;
  };
  // The modifier part is the three upper bytes; its non-zero bytes, lowest first, are the modifier
  // keys, so the zero byte in 0x10001100 is skipped to give 0x11, 0x10.
  const Case cases[] = {
      {0x00000000, 0x00, 0x00, {}},
      {0x00000041, 0x41, 0x00, {}},
      {0x00001150, 0x50, 0x11, {0x11}},
      {0x1011122E, 0x2E, 0x101112, {0x12, 0x11, 0x10}},
      {0x00130041, 0x41, 0x1300, {0x13}},
      {0x12000041, 0x41, 0x120000, {0x12}},
      {0x10001100, 0x00, 0x100011, {0x11, 0x10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ActionKey(c.value), c.key) << std::hex << c.value;
    EXPECT_EQ(ActionModifierPart(c.value), c.modifierPart) << std::hex << c.value;
    EXPECT_EQ(ActionModifierKeys(c.value), c.modifiers) << std::hex << c.value;
  }
}

}  // namespace
}  // namespace sv
