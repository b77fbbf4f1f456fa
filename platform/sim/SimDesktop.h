#pragma once

#include <map>
#include <string>
#include <vector>

#include "Desktop.h"

namespace sv {

// A 1280 x 1024 screen at 96 dots per inch and a pixel ratio of 1 with 512 MB of memory, 37 %
// of it in use, and an XEmbed tray; beeps are counted. Programs have the icons a test gives
// them, whatever the size asked for; the pixel ratios asked for are kept.
class SimDesktop final : public Desktop {
 public:
  TrayKind Tray() override { return tray; }
  ScreenSize Screen() override { return screen; }
  double DotsPerInch() override { return dotsPerInch; }
  double PixelRatio() override { return pixelRatio; }
  void Beep() override { ++beeps; }
  MemoryStatus Memory() override { return memory; }
  std::optional<IconImage> ProgramIcon(std::string_view path, int, double ratio) override {
    iconRatios.push_back(ratio);
    auto icon = programIcons.find(path);
    if (icon == programIcons.end()) return std::nullopt;
    return icon->second;
  }

  TrayKind tray = TrayKind::XEmbed;
  ScreenSize screen{1280, 1024};
  double dotsPerInch = 96;
  double pixelRatio = 1;
  MemoryStatus memory{512ull * 1024 * 1024, 37};
  int beeps = 0;
  std::map<std::string, IconImage, std::less<>> programIcons;
  std::vector<double> iconRatios;
};

}  // namespace sv
