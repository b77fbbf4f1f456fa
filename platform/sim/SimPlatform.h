#pragma once

#include "Platform.h"
#include "SimFiles.h"
#include "SimKeyboard.h"
#include "SimVersionInfo.h"

namespace sv {

// The simulated platform: a complete Platform whose services tests set up and inspect.
class SimPlatform {
 public:
  SimPlatform();

  Platform platform;
  SimFiles& files;
  SimVersionInfo& version;
  SimKeyboard& keyboard;
};

}  // namespace sv
