/*
 * Checks that SendKeyStroke sends one batch per code: modifier keys go down starting at the byte
 * next to the key and moving up, skipping zero bytes, then the key goes down and up, then the
 * modifiers go up in reverse. A code with no modifier bytes still sends a key-0 record in the
 * modifier's place.
 */
#include <gtest/gtest.h>

#include "ActionCode.h"
#include "SendKey.h"
#include "SimInput.h"

namespace sv {
namespace {

using Records = std::vector<KeyRecord>;

constexpr KeyRecord Down(std::uint8_t vk) { return {vk, false}; }
constexpr KeyRecord Up(std::uint8_t vk) { return {vk, true}; }

TEST(SendKeyStroke, PressesModifiersInByteOrderAndReleasesThemInReverse) {
  struct Case {
    std::string code;
    Records records;
  };
  const Case cases[] = {
      {"00001150", {Down(0x11), Down(0x50), Up(0x50), Up(0x11)}},
      {"00000020", {Down(0), Down(0x20), Up(0x20), Up(0)}},
      {"00001273", {Down(0x12), Down(0x73), Up(0x73), Up(0x12)}},
      {"0011122e", {Down(0x12), Down(0x11), Down(0x2E), Up(0x2E), Up(0x11), Up(0x12)}},
      {"1011122e",
       {Down(0x12), Down(0x11), Down(0x10), Down(0x2E), Up(0x2E), Up(0x10), Up(0x11), Up(0x12)}},
      {"00101100", {Down(0x11), Down(0x10), Down(0), Up(0), Up(0x10), Up(0x11)}},
      // Never written by the setup tool: a gap in the modifier bytes is closed up.
      {"00110050", {Down(0x11), Down(0x50), Up(0x50), Up(0x11)}},
  };
  for (const auto& c : cases) {
    SimInput input;
    SendKeyStroke(input, ParseActionCode(c.code));
    ASSERT_EQ(input.keyBatches.size(), 1u) << c.code;
    EXPECT_EQ(input.keyBatches.front(), c.records) << c.code;
  }
}

}  // namespace
}  // namespace sv
