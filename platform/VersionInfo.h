#pragma once

#include <cstdint>
#include <optional>

namespace sv {

struct WindowsVersion {
  int major = 0;
  int minor = 0;
};

// What system the programs run on, in the terms the configuration and tray code were designed in.
class VersionInfo {
 public:
  virtual ~VersionInfo() = default;

  // The Windows version, or nothing on any other system.
  virtual std::optional<WindowsVersion> OsVersion() const = 0;

  // The major file version of the shell library, or nothing when its version data cannot be read.
  virtual std::optional<std::int16_t> ShellMajorVersion() const = 0;
};

}  // namespace sv
