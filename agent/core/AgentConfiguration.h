#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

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

// `message` names the refused file as its start-up message does (kInvalidConfigMessage, ...), also
// when a reload shows no message; it is empty for a fault in mapping.txt that refuses only one
// program's section or the map's header (the reason says which line).
using TellReasonFn = std::function<void(std::string_view message, std::string_view reason)>;

// The agent's view of the configuration directory: the installation values, the program table
// and the mouse speed, read at start-up and again whenever device.txt or mapping.txt changes.
// Why a file was refused goes to `tellReason`, after the message shown for it if any. Beside a
// message the reason is always told; a reload's is told once, until the file is read again or is
// refused for another one.
class AgentConfiguration {
 public:
  AgentConfiguration(const Files& files, ConfigPaths paths, ShowWarningFn showWarning,
                     TellReasonFn tellReason);

  // mapping.txt must be readable (an unreadable one counts as missing) and config.ini valid;
  // then the program table gets its start values. False after the message that ends the agent
  // has been shown.
  bool ReadInstallation();

  bool DeviceFileExists() const;

  // Stores both files' times and reads device.txt, then mapping.txt. False after the message
  // that ends the agent has been shown.
  bool LoadPrograms();

  // True when device.txt or mapping.txt may have changed since the last reload: the directory
  // watch saw something, or a file was missing then. Cheap; ReloadIfChanged compares the times.
  bool ChangeSeen();
  // True when no change waits to be reloaded and the next can be seen only after the event loop
  // has woken: until then ChangeSeen says false.
  bool ChangesWakeTheLoop() const { return watch_ && !changeSeen_ && watch_->ChangesWakeTheLoop(); }

  // Rereads both files when either one's last-write time has changed: once for each file.
  void ReloadIfChanged();

  // The directory that later reads use, instead of the one given at construction.
  void ReadFrom(ConfigPaths paths) { paths_ = std::move(paths); }
  const ConfigPaths& paths() const { return paths_; }
  const ConfigValues& values() const { return values_; }
  const ProgramTable& programs() const { return programs_; }
  std::int32_t mouseSpeed() const { return mouseSpeed_; }

 private:
  enum class Shown { kMessage, kNothing };
  // True when the file was read; otherwise shows `message` unless told not to, and tells why.
  bool Accept(const Result<int>& loaded, std::string_view message, Shown shown,
              std::string& lastTold);
  // Tells the reason unless it is the last one told for that file.
  void Tell(std::string_view message, const Error& refusal, std::string& lastTold);
  void ReloadBoth();
  // Stores the file's time when it differs from `stored`; true when it differed. A missing file
  // keeps the change seen.
  bool TimeChanged(const std::string& path, FileTime& stored);

  const Files& files_;
  ConfigPaths paths_;
  ShowWarningFn showWarning_;
  TellReasonFn tellReason_;
  ShowWarningFn tellMapProblem_;
  ConfigValues values_;
  ProgramTable programs_;
  std::int32_t mouseSpeed_ = 5;
  FileTime deviceTime_;
  FileTime mapTime_;
  std::string deviceTold_;
  std::string mapTold_;
  std::unique_ptr<DirectoryWatch> watch_;
  bool changeSeen_ = true;
};

}  // namespace sv
