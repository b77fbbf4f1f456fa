#pragma once

#include <string_view>

#include "SetupServices.h"

namespace sv {

// The name under which the setup tool claims its single instance.
inline constexpr std::string_view kSetupInstanceName = "keyloom";

enum class SetupStart {
  ShowDeviceSetup,  // the Device Setup window comes next
  AlreadyRunning,   // another copy runs and was asked to come forward
  MapFileMissing,   // the warning has been shown
};

// The setup tool's start-up, up to its main window: a second copy brings the running one
// forward and ends; then mapping.txt must exist, and the program files directory is found.
SetupStart StartSetupTool(SetupServices& services);

}  // namespace sv
