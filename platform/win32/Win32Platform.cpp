/*
 * Builds the Platform bundles for Windows. MakeWin32Platform fills in every service and picks the
 * receiver bus from the options: a named pipe when one is given, otherwise the HID devices.
 * MakeWin32SetupToolPlatform fills in only the setup tool's services and leaves the rest as they
 * are default-constructed, so code running under it must not reach for them.
 */
#include "Win32Platform.h"

#include "VirtualReceiverPipe.h"
#include "Win32Desktop.h"
#include "Win32Files.h"
#include "Win32HidBus.h"
#include "Win32InputSynth.h"
#include "Win32KeyboardState.h"
#include "Win32MediaPlayers.h"
#include "Win32MessageBoxes.h"
#include "Win32Mixer.h"
#include "Win32Pause.h"
#include "Win32Power.h"
#include "Win32Processes.h"
#include "Win32SingleInstance.h"
#include "Win32TickTimer.h"
#include "Win32VersionInfo.h"
#include "Win32WindowSystem.h"

namespace sv {

Platform MakeWin32Platform(const Win32PlatformOptions& options) {
  Platform p;
  p.files = std::make_unique<Win32Files>();
  p.version = std::make_unique<Win32VersionInfo>();
  p.keyboard = std::make_unique<Win32KeyboardState>();
  // The pipe option goes through VirtualReceiverPipePath before the bus is made from it.
  p.hid = options.virtualReceiverPipe
              ? MakeVirtualReceiverPipeBus(VirtualReceiverPipePath(*options.virtualReceiverPipe))
              : MakeWin32HidBus();
  p.input = std::make_unique<Win32InputSynth>();
  p.windows = std::make_unique<Win32WindowSystem>();
  // The mixer talks to COM from the thread that opens it, while the media players, power and timer
  // each hold a HiddenWindow through which their answers and ticks arrive.
  p.mixer = std::make_unique<Win32Mixer>();
  p.mediaPlayers = std::make_unique<Win32MediaPlayers>();
  p.processes = std::make_unique<Win32Processes>();
  p.power = std::make_unique<Win32Power>();
  p.desktop = std::make_unique<Win32Desktop>();
  p.timer = std::make_unique<Win32TickTimer>();
  p.pause = std::make_unique<Win32Pause>();
  p.messages = std::make_unique<Win32MessageBoxes>();
  p.instances = std::make_unique<Win32SingleInstance>();
  return p;
}

Platform MakeWin32SetupToolPlatform() {
  Platform p;
  p.files = std::make_unique<Win32Files>();
  p.version = std::make_unique<Win32VersionInfo>();
  p.windows = std::make_unique<Win32WindowSystem>();
  p.keyboard = std::make_unique<Win32KeyboardState>();  // the map editor's key names
  p.processes = std::make_unique<Win32Processes>();
  p.desktop = std::make_unique<Win32Desktop>();
  p.messages = std::make_unique<Win32MessageBoxes>();
  p.instances = std::make_unique<Win32SingleInstance>();
  return p;
}

}  // namespace sv
