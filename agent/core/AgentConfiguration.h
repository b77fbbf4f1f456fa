#pragma once

#include <cstdint>

#include "ConfigFile.h"
#include "ConfigPaths.h"
#include "Files.h"
#include "MapFile.h"
#include "ProgramTable.h"

namespace sv {

inline constexpr std::string_view kMapMissingMessage = "Control Map file Not Found";
inline constexpr std::string_view kInvalidConfigMessage = "Invalid Config file";
inline constexpr std::string_view kFirstRunMessage =
    "Thanks for using our PC Remote Control, please run setup before use.";
inline constexpr std::string_view kInvalidDeviceMessage = "Invalid Device file";
inline constexpr std::string_view kInvalidMapMessage = "Invalid Map file";

// The agent's view of the configuration directory: the installation values, the program table
// and the mouse speed, read at start-up and again whenever device.txt or mapping.txt changes.
class AgentConfiguration {
 public:
  AgentConfiguration(const Files& files, ConfigPaths paths, ShowWarningFn showWarning);

  // mapping.txt must exist and config.ini must be valid; then the program table gets its start
  // values. False after the message that ends the agent has been shown.
  bool ReadInstallation();

  bool DeviceFileExists() const;

  // Stores both files' times and reads device.txt, then mapping.txt. False after the message
  // that ends the agent has been shown.
  bool LoadPrograms();

  // Rereads both files when either one's last-write time has changed: once for each file.
  void ReloadIfChanged();

  const ConfigValues& values() const { return values_; }
  const ProgramTable& programs() const { return programs_; }
  std::int32_t mouseSpeed() const { return mouseSpeed_; }
  // Why config.ini was refused, for diagnostics.
  const std::string& refusal() const { return refusal_; }

 private:
  void ReloadBoth();
  // Stores the file's time when it differs from `stored`; true when it differed.
  bool TimeChanged(const std::string& path, FileTime& stored) const;

  const Files& files_;
  ConfigPaths paths_;
  ShowWarningFn showWarning_;
  ConfigValues values_;
  ProgramTable programs_;
  std::int32_t mouseSpeed_ = 5;
  FileTime deviceTime_;
  FileTime mapTime_;
  std::string refusal_;
};

}  // namespace sv
