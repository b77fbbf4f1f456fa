#pragma once

#include <windows.h>

#include "Desktop.h"

namespace sv {

// The Windows desktop: the taskbar's notification area, the primary screen, the machine's
// memory, and program icons from the executables' own resources.
class Win32Desktop final : public Desktop {
 public:
  TrayKind Tray() override { return TrayKind::NotificationArea; }
  ScreenSize Screen() override;
  double DotsPerInch() override;
  // The screen's dots per inch over 96: Windows scales programs by it.
  double PixelRatio() override;
  void Beep() override;
  MemoryStatus Memory() override;
  // The program's first icon (its own, as Explorer shows it), else Windows' generic
  // application icon for an executable (.exe) without one; nothing for any other path.
  std::optional<IconImage> ProgramIcon(std::string_view path, int size, double pixelRatio) override;
};

// The pixels of `icon` drawn `pixels` square, 0xAARRGGBB; nothing when it cannot be drawn.
std::optional<IconImage> IconPixels(HICON icon, int pixels);

}  // namespace sv
