#pragma once

#include <cstdint>

#include "VersionInfo.h"

namespace sv {

// The operating-system code: 1 to 6 for Windows 4.0, 4.10, 4.90, 5.0, 5.1 and 5.2; 0 otherwise.
std::int32_t OsVersionCode(const VersionInfo& version);

// Whether the shell's major version is at least n; false when it cannot be read.
bool ShellVersionAtLeast(const VersionInfo& version, int n);

// 6, 5 or 4.
int ShellVersion(const VersionInfo& version);

}  // namespace sv
