#pragma once

#include "VersionInfo.h"

namespace sv {

// Linux is no Windows version; its desktop shell offers everything the newest shell did.
class LinuxVersionInfo final : public VersionInfo {
 public:
  std::optional<WindowsVersion> OsVersion() const override { return std::nullopt; }
  std::optional<std::int16_t> ShellMajorVersion() const override { return 6; }
};

}  // namespace sv
