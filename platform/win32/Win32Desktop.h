#pragma once

#include "Desktop.h"

namespace sv {

// The Windows desktop: the primary screen's size and DPI, the message beep, the machine's
// memory, and program icons from the executables' own resources (ExtractIconExW; the shell's
// file information would give only the generic icon under Wine).
class Win32Desktop final : public Desktop {
 public:
  TrayKind Tray() override { return TrayKind::NotificationArea; }
  ScreenSize Screen() override;
  double DotsPerInch() override;
  // DPI over 96, the system's logical inch.
  double PixelRatio() override;
  void Beep() override;
  MemoryStatus Memory() override;
  // An executable's first icon, else the system's generic program icon; nothing for a path that
  // is no executable.
  std::optional<IconImage> ProgramIcon(std::string_view path, int size, double pixelRatio) override;
};

}  // namespace sv
