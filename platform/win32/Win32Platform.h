#pragma once

#include <optional>
#include <string>

#include "Platform.h"

namespace sv {

struct Win32PlatformOptions {
  // Serve the receiver from this named pipe (a bare name or \\.\pipe\NAME) instead of the HID
  // devices.
  std::optional<std::string> virtualReceiverPipe;
};

// The real services of Windows, made on the user-interface thread, whose message loop then
// carries the reads, the ticks and the answers.
Platform MakeWin32Platform(const Win32PlatformOptions& options);

// The services the setup tool uses: files, versions, windows, the keyboard's key names,
// processes, the desktop, message boxes and the single instance; it has no receiver, input,
// mixer, media players, power or timer.
Platform MakeWin32SetupToolPlatform();

}  // namespace sv
