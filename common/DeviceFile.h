#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ConfigPaths.h"
#include "Files.h"
#include "ProgramTable.h"
#include "Result.h"

namespace sv {

inline constexpr std::string_view kDeviceFileHeader = "Multi-Media Control Device Setup File";

// The largest device.txt read: the setup tool writes twelve short lines.
inline constexpr std::size_t kDeviceFileSizeLimit = 1 << 20;

struct ProgramAssignment {
  std::string name;
  std::string path;
};

// What device.txt holds.
struct DeviceSetup {
  std::int32_t mouseSpeed = 5;
  std::vector<ProgramAssignment> programs;  // in application key order
};

// How a reader treats the file: the agent keeps a negative mouse speed, the setup tool
// replaces any speed of 0 or less by 5 and reads at most three pairs.
struct DeviceFileRules {
  std::size_t maxPairs = 3;
  bool negativeSpeedIsDefault = false;
};

// Reads the device setup; refused, with the line and what it should hold, when the text is not a
// device file (first line not exactly the header, or no mouse speed on line 3). A speed of 0 reads
// as 5.
Result<DeviceSetup> ParseDeviceFile(std::string_view text, DeviceFileRules rules);

// The agent's reader: fills the mouse speed and the names and paths of the entries read, and
// returns how many pairs it read, or why the file was refused (it cannot be read, see
// Files::ReadAll, or is not a device file), in which case nothing changes.
Result<int> LoadDeviceFile(const Files& files, const ConfigPaths& paths, ProgramTable& table,
                           std::int32_t& mouseSpeed);

// The file as the setup tool writes it: header, mouse speed and three program pairs. A key
// without a program name is written as "None", so that it reads back on its own key, except
// after the last key that holds a name or a path, where it is left empty and is not read.
std::string FormatDeviceFile(std::int32_t mouseSpeed,
                             const std::array<ProgramAssignment, 3>& programs);

// Replaces device.txt with the file FormatDeviceFile gives. Refused, with the application key,
// when a name or path holds a line break, which would shift every line after it.
Result<void> WriteDeviceFile(Files& files, const ConfigPaths& paths, std::int32_t mouseSpeed,
                             const std::array<ProgramAssignment, 3>& programs);

}  // namespace sv
