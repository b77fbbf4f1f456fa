#pragma once

#include <QDBusConnection>
#include <string>
#include <string_view>
#include <vector>

#include "Result.h"

namespace sv {

// The uuid of the agent's Shell extension: the name of its folder among the Shell's extensions.
inline constexpr char kShellExtensionUuid[] = SV_GNOME_EXTENSION_UUID;

enum class ExtensionEnabling {
  LoadedNow,        // the Shell knew the extension and started it at once
  ForNextLogIn,     // enabled now; the Shell loads it at the next log-in
  AlreadyForLogIn,  // enabled before, but not loaded yet: the user has not logged in since
  TurnedOff,        // the user turned it off (disabled-extensions): left so
};

// Enables the extension for the user, unless the user turned it off: through the Shell, which
// starts an extension it found at log-in right away, else in the user's settings
// (org.gnome.shell enabled-extensions), which the Shell reads at log-in.
Result<ExtensionEnabling> EnableShellExtension(QDBusConnection bus);

// The uuids of a GSettings string array in gsettings' text form ("['a', 'b']", "@as []").
std::vector<std::string> ParseStringArray(std::string_view text);
// The reverse: a string array in the form `gsettings set` takes.
std::string FormatStringArray(const std::vector<std::string>& items);

}  // namespace sv
