#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform.h"
#include "SessionBackend.h"

namespace sv {

struct LinuxPlatformOptions {
  // Serve the receiver from this Unix-domain socket instead of the HID devices.
  std::optional<std::string> virtualReceiverSocket;
  // The session backends to choose from, in order.
  std::span<const SessionBackend> sessionBackends;
};

struct LinuxPlatform {
  Platform platform;
  // What works only in part on this desktop (no X display, ...), for the user to read.
  std::vector<std::string> problems;
  // Which backend serves key strokes, the pointer and the windows, in words.
  std::string backend;
};

// The real services. Needs a QApplication for the Qt-based ones. Key strokes, the pointer, the
// windows and the keyboard's state come from the first session backend that serves this session
// (SONAVISTA_SESSION_BACKEND names one to try first); `problems` then says what the session
// misses, as the backends tried found it.
LinuxPlatform MakeLinuxPlatform(const LinuxPlatformOptions& options);

// The services the setup tool uses: files, versions, windows, the keyboard's key names,
// processes, the desktop, message boxes and the single instance, the session's chosen as the
// agent's are; it has no receiver, input, mixer, power or timer.
LinuxPlatform MakeSetupToolPlatform(std::span<const SessionBackend> sessionBackends);

}  // namespace sv
