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
#include "X11KeyboardState.h"
#include "X11Services.h"
#include "X11WindowSystem.h"

namespace sv {

LinuxPlatform MakeLinuxPlatform(const LinuxPlatformOptions& options) {
  LinuxPlatform result;
  Platform& p = result.platform;
  p.files = std::make_unique<LinuxFiles>();
  p.version = std::make_unique<LinuxVersionInfo>();
  X11Services x11 = OpenX11Services();
  if (!x11.status) {
    result.problems.push_back("no key strokes, mouse or window control: " +
                              x11.status.error().message);
  }
  p.keyboard = std::move(x11.keyboard);
  p.input = std::move(x11.input);
  p.windows = std::move(x11.windows);
  p.hid = options.virtualReceiverSocket ? MakeVirtualReceiverBus(*options.virtualReceiverSocket)
                                        : MakeHidapiBus();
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
  auto display = X11Connection::Open();
  if (!display->status()) {
    result.problems.push_back(
        "no window control, so a second start cannot bring this one "
        "forward: " +
        display->status().error().message);
  }
  p.windows = std::make_unique<X11WindowSystem>(display);
  p.keyboard = std::make_unique<X11KeyboardState>(display);  // the map editor's key names
  p.processes = std::make_unique<PosixProcesses>();
  p.desktop = std::make_unique<QtDesktop>();
  p.messages = std::make_unique<QtMessageBoxes>();
  p.instances = std::make_unique<LockFileInstance>();
  return result;
}

}  // namespace sv
