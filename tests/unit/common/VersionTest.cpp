/*
 * These tests feed SimVersionInfo into OsVersionCode and ShellVersion. OsVersionCode maps six
 * Windows major/minor pairs to the codes 1 to 6 and gives 0 for any other pair or a missing
 * version. ShellVersion reports 6, 5 or 4 from the shell's major version.
 */
#include <gtest/gtest.h>

#include "SimVersionInfo.h"
#include "Version.h"

namespace sv {
namespace {

TEST(OsVersionCode, MapsKnownWindowsVersionsAndNothingElse) {
  struct Case {
    std::optional<WindowsVersion> version;
    std::int32_t code;
  };
  // 6.0 and 4.1 are not among the mapped pairs, so they get 0, as a missing version does.
  const Case cases[] = {
      {WindowsVersion{4, 0}, 1}, {WindowsVersion{4, 10}, 2}, {WindowsVersion{4, 90}, 3},
      {WindowsVersion{5, 0}, 4}, {WindowsVersion{5, 1}, 5},  {WindowsVersion{5, 2}, 6},
      {WindowsVersion{6, 0}, 0}, {WindowsVersion{4, 1}, 0},  {std::nullopt, 0},
  };
  SimVersionInfo info;
  for (const auto& c : cases) {
    info.SetOsVersion(c.version);
    EXPECT_EQ(OsVersionCode(info), c.code);
  }
}

TEST(ShellVersion, IsTheHighestOfSixAndFiveConfirmedElseFour) {
  struct Case {
    std::optional<std::int16_t> major;
    int version;
  };
  // 10 is reported as 6. A negative or missing major falls back to 4.
  const Case cases[] = {{6, 6}, {10, 6}, {5, 5}, {4, 4}, {-1, 4}, {std::nullopt, 4}};
  SimVersionInfo info;
  for (const auto& c : cases) {
    info.SetShellMajorVersion(c.major);
    EXPECT_EQ(ShellVersion(info), c.version);
  }
  info.SetShellMajorVersion(std::nullopt);
  // With no shell version, even "at least 0" is false; the fallback 4 does not count here.
  EXPECT_FALSE(ShellVersionAtLeast(info, 0));
}

}  // namespace
}  // namespace sv
