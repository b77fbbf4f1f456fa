#pragma once

#include "VersionInfo.h"

namespace sv {

// The system's own version from RtlGetVersion, which, unlike GetVersionEx, does not bend the
// answer to the program's manifest, and the shell's from shell32.dll's version resource.
class Win32VersionInfo final : public VersionInfo {
 public:
  std::optional<WindowsVersion> OsVersion() const override;
  std::optional<std::int16_t> ShellMajorVersion() const override;
};

}  // namespace sv
