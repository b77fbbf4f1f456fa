#include "AgentConfiguration.h"

#include "DeviceFile.h"

namespace sv {

AgentConfiguration::AgentConfiguration(const Files& files, ConfigPaths paths,
                                       ShowWarningFn showWarning)
    : files_(files), paths_(std::move(paths)), showWarning_(std::move(showWarning)) {}

bool AgentConfiguration::ReadInstallation() {
  if (!files_.EntryExists(paths_.mapFile)) {
    showWarning_(kMapMissingMessage);
    return false;
  }
  auto values = ReadConfigFile(files_, paths_);
  if (!values) {
    refusal_ = values.error().message;
    showWarning_(kInvalidConfigMessage);
    return false;
  }
  values_ = *values;
  programs_ = MakeProgramTable(values_.programCount, values_.buttonCount);
  mouseSpeed_ = 5;
  return true;
}

bool AgentConfiguration::DeviceFileExists() const { return files_.EntryExists(paths_.deviceFile); }

bool AgentConfiguration::LoadPrograms() {
  if (auto time = files_.LastWriteTime(paths_.deviceFile)) deviceTime_ = *time;
  if (auto time = files_.LastWriteTime(paths_.mapFile)) mapTime_ = *time;
  if (LoadDeviceFile(files_, paths_, programs_, mouseSpeed_) < 0) {
    showWarning_(kInvalidDeviceMessage);
    return false;
  }
  if (LoadMapFile(files_, paths_, programs_, values_.buttonCount, showWarning_) < 0) {
    showWarning_(kInvalidMapMessage);
    return false;
  }
  return true;
}

bool AgentConfiguration::TimeChanged(const std::string& path, FileTime& stored) const {
  auto current = files_.LastWriteTime(path);
  if (current.value_or(FileTime{}) == stored) return false;
  // A missing file keeps the stored time, so every tick rereads until it is back.
  if (current) stored = *current;
  return true;
}

void AgentConfiguration::ReloadIfChanged() {
  if (TimeChanged(paths_.deviceFile, deviceTime_)) ReloadBoth();
  if (TimeChanged(paths_.mapFile, mapTime_)) ReloadBoth();
}

void AgentConfiguration::ReloadBoth() {
  LoadDeviceFile(files_, paths_, programs_, mouseSpeed_);
  LoadMapFile(files_, paths_, programs_, values_.buttonCount, showWarning_);
}

}  // namespace sv
