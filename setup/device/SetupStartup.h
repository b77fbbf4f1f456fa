#pragma once

#include <string>
#include <string_view>

#include "SetupServices.h"

namespace sv {

// The name under which the setup tool claims its single instance.
inline constexpr std::string_view kSetupInstanceName = "keyloom";

enum class SetupStart {
  ShowDeviceSetup,           // the Device Setup window comes next
  ShowDeviceSetupUnguarded,  // so, but no claim could be made (the warning said why): later
                             // starts cannot find this one
  AlreadyRunning,            // another copy runs and was asked to come forward
  MapFileMissing,            // the warning has been shown
  NoUserCopy,                // the user's copy of the configuration could not be made; the
                             // warning said why
};

// What the user reads when the single-instance lock cannot be made.
std::string SingleInstanceUnguardedText(std::string_view reason);
// What the user reads when the installed configuration may not be changed and their own copy of
// it cannot be made.
std::string NoUserCopyText(const ConfigPaths& installed, std::string_view reason);

// The setup tool's start-up, up to its main window: a second copy brings the running one
// forward and ends; then the user's copy of the configuration is completed, mapping.txt must
// exist, and the program files directory is found.
SetupStart StartSetupTool(SetupServices& services);

}  // namespace sv
