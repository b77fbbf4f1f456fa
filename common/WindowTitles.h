#pragma once

#include <string_view>

#include "BuildVersion.h"

namespace sv {

// Window titles the two programs agree on; each program finds the other's windows by them.
inline constexpr std::string_view kAgentTitle = "Sonavista 100";
inline constexpr std::string_view kSetupInstanceTitle = "Sonavista - Device Setup";
inline constexpr std::string_view kSetupMainWindowTitle = "Sonavista - Device Setup V" SV_VERSION;
inline constexpr std::string_view kShutDownTitle = "Sonavista - Shut Down";
inline constexpr std::string_view kEditorTitle = "Sonavista - Editor";

}  // namespace sv
