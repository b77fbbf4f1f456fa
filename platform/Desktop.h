#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sv {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

struct MemoryStatus {
  std::uint64_t totalPhysicalBytes = 0;
  int loadPercent = 0;  // share of physical memory in use
};

// The kinds of system tray.
enum class TrayKind {
  // An X11 notification area (XEmbed): the icon is a small window of the program's own, which
  // receives the mouse clicks, double clicks included.
  XEmbed,
  // A StatusNotifierItem on the session bus (KDE Plasma, GNOME with the AppIndicator extension,
  // most Wayland panels): the panel draws the icon and the menu the item exports, and reports a
  // left click as "Activate"; there is no double click.
  StatusNotifierItem,
  // Windows' notification area: the taskbar shows the icon and sends the program its mouse
  // events, double clicks included.
  NotificationArea,
};

// A picture of `width` x `height` pixels, row by row, each 0xAARRGGBB (not premultiplied),
// drawn for a screen of `pixelRatio` pixels per logical pixel.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  double pixelRatio = 1;
  friend bool operator==(const IconImage&, const IconImage&) = default;
};

// The desktop session: screen, sound, system tray, program icons and the machine's memory.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // The kind of tray a tray icon goes into now: StatusNotifierItem while a panel that shows them
  // runs (a StatusNotifierWatcher on the session bus with a host registered), else XEmbed, which
  // only X11 sessions have and may have no tray yet either. Panels come, go and restart during a
  // session: the answer is for the moment of the call.
  virtual TrayKind Tray() = 0;
  virtual ScreenSize Screen() = 0;
  virtual double DotsPerInch() = 0;
  // The primary screen's pixels per logical pixel: 1, or more where the desktop scales its
  // programs up (1.5 draws 48 pixels for 32).
  virtual double PixelRatio() = 0;
  virtual void Beep() = 0;
  virtual MemoryStatus Memory() = 0;

  // The icon the desktop shows for the program at `path`, `size` logical pixels square drawn
  // for a screen of `pixelRatio` (so `size` times that many pixels, rounded up): the icon of the
  // application entry (a desktop entry in the XDG application directories) whose Exec names that
  // program; for an executable file that no entry names, or whose entry's icon cannot be found,
  // the icon theme's generic executable icon (or the toolkit's file icon where the theme has
  // none). Nothing for any other path.
  virtual std::optional<IconImage> ProgramIcon(std::string_view path, int size,
                                               double pixelRatio) = 0;
};

}  // namespace sv
