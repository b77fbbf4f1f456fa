#pragma once

#include "Platform.h"
#include "SimDesktop.h"
#include "SimFiles.h"
#include "SimHidBus.h"
#include "SimInput.h"
#include "SimInstances.h"
#include "SimKeyboard.h"
#include "SimMediaPlayers.h"
#include "SimMessageBoxes.h"
#include "SimMixer.h"
#include "SimPause.h"
#include "SimPower.h"
#include "SimProcesses.h"
#include "SimTimer.h"
#include "SimVersionInfo.h"
#include "SimWindows.h"

namespace sv {

// The simulated platform: a complete Platform whose services tests set up and inspect. Key
// strokes reach the simulated desktop's focused window, and the time between two timer ticks
// passes on that desktop and on its session bus.
class SimPlatform {
 public:
  SimPlatform();

  Platform platform;
  SimFiles& files;
  SimVersionInfo& version;
  SimKeyboard& keyboard;
  SimHidBus& hid;
  SimInput& input;
  SimWindows& windows;  // opens the windows registered for a program when it starts
  SimMixer& mixer;
  SimMediaPlayers& mediaPlayers;
  SimProcesses& processes;
  SimTimer& timer;
  SimPause& pause;
  SimMessageBoxes& messages;
  SimInstances& instances;
  SimPower& power;
  SimDesktop& desktop;
};

}  // namespace sv
