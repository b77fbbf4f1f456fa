// The bundled udev rule must name the receiver the link looks for.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ReceiverLink.h"

namespace sv {
namespace {

// Zero-padded, four lowercase hex digits, e.g. 0x1f gives "001f"; the fifth byte holds the
// terminator.
std::string Hex4(std::uint16_t value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

TEST(UdevRule, GivesTheSeatUserTheReceiversHidrawNode) {
  std::ifstream file(SV_UDEV_RULE);
  ASSERT_TRUE(file) << SV_UDEV_RULE;
  std::vector<std::string> rules;
  // Blank and '#' lines are skipped.
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] != '#') rules.push_back(line);
  }
  // Exactly one rule must remain.
  ASSERT_EQ(rules.size(), 1u);
  // The rule is compared as whole text, so spacing and quoting must match exactly.
  const std::string expected = "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"" +
                               Hex4(kReceiverVendorId) + "\", ATTRS{idProduct}==\"" +
                               Hex4(kReceiverProductId) + "\", TAG+=\"uaccess\"";
  EXPECT_EQ(rules[0], expected);
}

}  // namespace
}  // namespace sv
