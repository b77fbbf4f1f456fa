#include "LinuxPlatform.h"

#include "HidapiBus.h"
#include "LinuxFiles.h"
#include "LinuxVersionInfo.h"
#include "LockFileInstance.h"
#include "LogindPower.h"
#include "MprisPlayers.h"
#include "PosixProcesses.h"
#include "PulseMixer.h"
#include "QtDesktop.h"
#include "QtMessageBoxes.h"
#include "QtPause.h"
#include "QtTickTimer.h"
#include "VirtualReceiverBus.h"
#include "WlrootsSession.h"
#include "X11KeyboardState.h"
#include "X11Session.h"
#include "X11WindowSystem.h"

namespace sv {

namespace {

constexpr const char* kWaylandBackend =
    "Wayland (virtual keyboard, virtual pointer and toplevel list of the compositor)";
constexpr const char* kX11Backend = "X11";
constexpr const char* kXWaylandBackend = "X11 through XWayland";

// The Wayland services when this is a Wayland session whose compositor can serve them; else
// nothing, and what the session misses goes to `problems`.
std::optional<WaylandServices> NativeWayland(bool withInput, std::vector<std::string>& problems) {
  if (!InWaylandSession()) return std::nullopt;
  WaylandServices wayland = OpenWaylandServices(withInput);
  if (wayland.status) return wayland;
  if (wayland.missing.empty()) {
    problems.push_back(wayland.status.error().message +
                       ": key strokes, the mouse and window control reach only XWayland windows");
  }
  for (const std::string& missing : wayland.missing) problems.push_back(missing);
  return std::nullopt;
}

}  // namespace

LinuxPlatform MakeLinuxPlatform(const LinuxPlatformOptions& options) {
  LinuxPlatform result;
  Platform& p = result.platform;
  // The event loop runs between ticks: the watches that ticks ask learn of changes from it.
  p.files = std::make_unique<LinuxFiles>(WatchNotice::kEventLoop);
  p.version = std::make_unique<LinuxVersionInfo>();
  if (auto wayland = NativeWayland(true, result.problems)) {
    p.keyboard = std::move(wayland->keyboard);
    p.input = std::move(wayland->input);
    p.windows = std::move(wayland->windows);
    result.backend = kWaylandBackend;
  } else {
    X11Services x11 = OpenX11Services();
    if (!x11.status) {
      result.problems.push_back("no key strokes, mouse or window control: " +
                                x11.status.error().message);
    }
    p.keyboard = std::move(x11.keyboard);
    p.input = std::move(x11.input);
    p.windows = std::move(x11.windows);
    result.backend = InWaylandSession() ? kXWaylandBackend : kX11Backend;
  }
  p.hid = options.virtualReceiverSocket
              ? MakeVirtualReceiverBus(*options.virtualReceiverSocket, WatchNotice::kEventLoop)
              : MakeHidapiBus(WatchNotice::kEventLoop);
  p.mixer = std::make_unique<PulseMixer>();
  p.mediaPlayers = std::make_unique<MprisPlayers>();
  p.processes = std::make_unique<PosixProcesses>();
  p.power = std::make_unique<LogindPower>();
  p.desktop = std::make_unique<QtDesktop>();
  p.timer = std::make_unique<QtTickTimer>();
  p.pause = std::make_unique<QtPause>();
  p.messages = std::make_unique<QtMessageBoxes>();
  p.instances = std::make_unique<LockFileInstance>();
  return result;
}

LinuxPlatform MakeSetupToolPlatform() {
  LinuxPlatform result;
  Platform& p = result.platform;
  p.files = std::make_unique<LinuxFiles>();
  p.version = std::make_unique<LinuxVersionInfo>();
  if (auto wayland = NativeWayland(false, result.problems)) {
    p.windows = std::move(wayland->windows);
    p.keyboard = std::move(wayland->keyboard);  // the map editor's key names
    result.backend = kWaylandBackend;
  } else {
    auto display = X11Connection::Open();
    if (!display->status()) {
      result.problems.push_back(
          "no window control, so a second start cannot bring this one "
          "forward: " +
          display->status().error().message);
    }
    p.windows = std::make_unique<X11WindowSystem>(display);
    p.keyboard = std::make_unique<X11KeyboardState>(display);  // the map editor's key names
    result.backend = InWaylandSession() ? kXWaylandBackend : kX11Backend;
  }
  p.processes = std::make_unique<PosixProcesses>();
  p.desktop = std::make_unique<QtDesktop>();
  p.messages = std::make_unique<QtMessageBoxes>();
  p.instances = std::make_unique<LockFileInstance>();
  return result;
}

}  // namespace sv
