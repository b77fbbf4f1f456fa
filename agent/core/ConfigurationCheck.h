#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "ConfigPaths.h"
#include "Files.h"

namespace sv {

// Reads the configuration directory as start-up does, with no window, timer or device: every
// message start-up would show goes to `err` as "warning: TEXT", and why a file was refused as
// "reason: TEXT"; what would keep an application key or the receiver from working though start-up
// goes on (a program that cannot be run, a tick interval of 0 or less) as "note: TEXT"; on
// success `out` gets the installation values, the mouse speed and the program
// table. Returns the exit status: 0 when start-up would go on, 1 when it would end.
int RunConfigurationCheck(const Files& files, const ConfigPaths& paths, std::ostream& out,
                          std::ostream& err);

// Prints the config.ini check value for the seven values given as text; refuses, saying why,
// values that are not whole numbers or that the agent's reader would refuse. Returns the exit
// status.
int PrintCheckValue(std::span<const std::string_view> values, std::ostream& out, std::ostream& err);

}  // namespace sv
