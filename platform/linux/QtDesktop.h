#pragma once

#include <optional>
#include <string_view>

#include "Desktop.h"

namespace sv {

// The primary screen, the system's bell, the tray on offer, the icons of the desktop's
// application entries (from the icon theme) and the kernel's memory figures. Needs a
// QGuiApplication.
class QtDesktop final : public Desktop {
 public:
  // Asks the StatusNotifierWatcher on the session bus whether a host is registered, at each call.
  TrayKind Tray() override;
  ScreenSize Screen() override;
  double DotsPerInch() override;
  double PixelRatio() override;
  void Beep() override;
  // From /proc/meminfo; zero memory fully in use when it cannot be read.
  MemoryStatus Memory() override;
  std::optional<IconImage> ProgramIcon(std::string_view path, int size, double pixelRatio) override;
};

// The total and the share in use from the text of /proc/meminfo: in use is what is not
// available (MemAvailable, or MemFree on kernels without it). Nothing without MemTotal.
std::optional<MemoryStatus> MemoryFromMeminfo(std::string_view text);

}  // namespace sv
