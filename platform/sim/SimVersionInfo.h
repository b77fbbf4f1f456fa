#pragma once

#include "VersionInfo.h"

namespace sv {

// Answers as the Windows and shell versions it is set to; by default Windows XP with shell 6.
class SimVersionInfo final : public VersionInfo {
 public:
  void SetOsVersion(std::optional<WindowsVersion> version) { os_ = version; }
  void SetShellMajorVersion(std::optional<std::int16_t> major) { shell_ = major; }

  std::optional<WindowsVersion> OsVersion() const override { return os_; }
  std::optional<std::int16_t> ShellMajorVersion() const override { return shell_; }

 private:
  std::optional<WindowsVersion> os_ = WindowsVersion{5, 1};
  std::optional<std::int16_t> shell_ = 6;
};

}  // namespace sv
