#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform.h"

namespace sv {

struct LinuxPlatformOptions {
  // Serve the receiver from this Unix-domain socket instead of the HID devices.
  std::optional<std::string> virtualReceiverSocket;
};

struct LinuxPlatform {
  Platform platform;
  // What works only in part on this desktop (no X display, ...), for the user to read.
  std::vector<std::string> problems;
  // Which backend serves key strokes, the pointer and the windows, in words.
  std::string backend;
};

// The real services. Needs a QApplication for the Qt-based ones. In a Wayland session whose
// compositor offers a virtual keyboard, a virtual pointer and a list of toplevels (wlroots and its
// kin), key strokes, the pointer and the windows go through it; elsewhere through X11 (on
// Wayland: XWayland), and `problems` then says what a Wayland session misses.
LinuxPlatform MakeLinuxPlatform(const LinuxPlatformOptions& options);

// The services the setup tool uses: files, versions, windows, the keyboard's key names,
// processes, the desktop, message boxes and the single instance; it has no receiver, input,
// mixer, power or timer.
LinuxPlatform MakeSetupToolPlatform();

}  // namespace sv
