#pragma once

#include <memory>

#include "Desktop.h"
#include "Files.h"
#include "HidBus.h"
#include "InputSynth.h"
#include "KeyboardState.h"
#include "MediaPlayers.h"
#include "MessageBoxes.h"
#include "Mixer.h"
#include "Pause.h"
#include "Power.h"
#include "Processes.h"
#include "SingleInstance.h"
#include "TickTimer.h"
#include "VersionInfo.h"
#include "WindowSystem.h"

namespace sv {

// One implementation of every platform service, chosen at start-up: the Linux one normally, the
// simulated one in tests. Program logic reaches the system only through these.
struct Platform {
  std::unique_ptr<Files> files;
  std::unique_ptr<VersionInfo> version;
  std::unique_ptr<KeyboardState> keyboard;
  std::unique_ptr<HidBus> hid;
  std::unique_ptr<InputSynth> input;
  std::unique_ptr<WindowSystem> windows;
  std::unique_ptr<Mixer> mixer;
  std::unique_ptr<MediaPlayers> mediaPlayers;
  std::unique_ptr<Processes> processes;
  std::unique_ptr<Power> power;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<TickTimer> timer;
  std::unique_ptr<Pause> pause;
  std::unique_ptr<MessageBoxes> messages;
  std::unique_ptr<SingleInstance> instances;
};

}  // namespace sv
