#pragma once

#include <optional>
#include <string_view>

#include "Desktop.h"

namespace sv {

// The primary screen, the system's bell, Qt's choice of tray, the icons of the desktop's
// application entries (from the icon theme) and the kernel's memory figures. Needs a
// QGuiApplication.
class QtDesktop final : public Desktop {
 public:
  // Qt 6 puts its tray icons into a StatusNotifierItem tray when, at its first look, a
  // StatusNotifierWatcher on the session bus says a host is registered; otherwise into an XEmbed
  // tray, which only X11 has. This asks the same question the same way, once per process as Qt
  // does.
  TrayKind Tray() override;
  ScreenSize Screen() override;
  double DotsPerInch() override;
  void Beep() override;
  // From /proc/meminfo; zero memory fully in use when it cannot be read.
  MemoryStatus Memory() override;
  std::optional<IconImage> ProgramIcon(std::string_view path, int size) override;
};

// The total and the share in use from the text of /proc/meminfo: in use is what is not
// available (MemAvailable, or MemFree on kernels without it). Nothing without MemTotal.
std::optional<MemoryStatus> MemoryFromMeminfo(std::string_view text);

}  // namespace sv
