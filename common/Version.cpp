/*
 * Reduces VersionInfo's data to small numbers: a code for an exact Windows major.minor pair, and a
 * shell version clamped to 4, 5 or 6.
 */
#include "Version.h"

namespace sv {

std::int32_t OsVersionCode(const VersionInfo& version) {
  auto os = version.OsVersion();
  if (!os) return 0;
  struct Known {
    int major, minor;
    std::int32_t code;
  };
  static constexpr Known known[] = {{4, 0, 1}, {4, 10, 2}, {4, 90, 3},
                                    {5, 0, 4}, {5, 1, 5},  {5, 2, 6}};
  for (const auto& k : known) {
    if (os->major == k.major && os->minor == k.minor) return k.code;
  }
  return 0;
}

bool ShellVersionAtLeast(const VersionInfo& version, int n) {
  auto major = version.ShellMajorVersion();
  return major && *major >= n;
}

int ShellVersion(const VersionInfo& version) {
  // Checked from the highest down, so a major of 7 gives 6 and an unreadable one gives 4.
  if (ShellVersionAtLeast(version, 6)) return 6;
  if (ShellVersionAtLeast(version, 5)) return 5;
  return 4;
}

}  // namespace sv
