/*
 * Reads config.ini, device.txt and mapping.txt into the installation values, the program table and
 * the mouse speed, and rereads the last two when they change. ReadInstallation comes first because
 * it sizes the table that LoadPrograms and the reloads fill. LoadPrograms starts the directory
 * watch and records both files' times. On each tick, ChangeSeen is the cheap test and
 * ReloadIfChanged compares the times. Accept and Tell pass refusals to the warning and reason
 * callbacks, remembering the last reason for each file.
 */
#include "AgentConfiguration.h"

#include "DeviceFile.h"

namespace sv {

AgentConfiguration::AgentConfiguration(const Files& files, ConfigPaths paths,
                                       ShowWarningFn showWarning, TellReasonFn tellReason)
    : files_(files),
      paths_(std::move(paths)),
      showWarning_(std::move(showWarning)),
      tellReason_(std::move(tellReason)),
      tellMapProblem_([this](std::string_view problem) { tellReason_({}, problem); }) {}

bool AgentConfiguration::ReadInstallation() {
  if (auto map = files_.CheckReadable(paths_.mapFile, kMapFileSizeLimit); !map) {
    showWarning_(kMapMissingMessage);
    // The reason goes into mapTold_, so a later reload that refuses the map for the same reason
    // tells nothing.
    Tell(kMapMissingMessage, map.error(), mapTold_);
    return false;
  }
  auto values = ReadConfigFile(files_, paths_);
  if (!values) {
    showWarning_(kInvalidConfigMessage);
    tellReason_(kInvalidConfigMessage, values.error().message);
    return false;
  }
  values_ = *values;
  programs_ = MakeProgramTable(values_.programCount, values_.buttonCount);
  // Reset before each load because LoadDeviceFile receives the mouse speed by reference.
  mouseSpeed_ = 5;
  return true;
}

bool AgentConfiguration::DeviceFileExists() const { return files_.EntryExists(paths_.deviceFile); }

bool AgentConfiguration::LoadPrograms() {
  // Made before the times are taken, so that no change between goes unseen.
  watch_ = files_.WatchDirectory(paths_.directory);
  if (auto time = files_.LastWriteTime(paths_.deviceFile)) deviceTime_ = *time;
  if (auto time = files_.LastWriteTime(paths_.mapFile)) mapTime_ = *time;
  // Because of the &&, mapping.txt is read only after device.txt has been accepted.
  return Accept(LoadDeviceFile(files_, paths_, programs_, mouseSpeed_), kInvalidDeviceMessage,
                Shown::kMessage, deviceTold_) &&
         Accept(LoadMapFile(files_, paths_, programs_, values_.buttonCount, showWarning_,
                            tellMapProblem_),
                kInvalidMapMessage, Shown::kMessage, mapTold_);
}

bool AgentConfiguration::Accept(const Result<int>& loaded, std::string_view message, Shown shown,
                                std::string& lastTold) {
  if (loaded) {
    lastTold.clear();
    return true;
  }
  if (shown == Shown::kMessage) {
    showWarning_(message);
    // A message is always told with its reason, also one a reload told before.
    lastTold.clear();
  }
  Tell(message, loaded.error(), lastTold);
  return false;
}

void AgentConfiguration::Tell(std::string_view message, const Error& refusal,
                              std::string& lastTold) {
  // A reload refusing device.txt for the same reason on every tick tells it only once.
  if (refusal.message == lastTold) return;
  lastTold = refusal.message;
  tellReason_(message, refusal.message);
}

bool AgentConfiguration::TimeChanged(const std::string& path, FileTime& stored) {
  auto current = files_.LastWriteTime(path);
  if (current.value_or(FileTime{}) == stored) return false;
  // A missing file keeps the stored time, so every tick rereads until it is back.
  if (current) {
    stored = *current;
  } else {
    changeSeen_ = true;
  }
  return true;
}

bool AgentConfiguration::ChangeSeen() {
  // With no watch, every call reports a change, so each tick goes on to compare the times.
  // changeSeen_ also starts true, so the first tick always compares.
  if (!watch_ || watch_->ChangedSinceLastAsked()) changeSeen_ = true;
  return changeSeen_;
}

void AgentConfiguration::ReloadIfChanged() {
  // Cleared first so that TimeChanged can set it again for a missing file.
  changeSeen_ = false;
  // When both times have moved, both files are read twice in this one call.
  if (TimeChanged(paths_.deviceFile, deviceTime_)) ReloadBoth();
  if (TimeChanged(paths_.mapFile, mapTime_)) ReloadBoth();
}

void AgentConfiguration::ReloadBoth() {
  // A file refused here shows nothing; the table keeps what the readers left in it.
  Accept(LoadDeviceFile(files_, paths_, programs_, mouseSpeed_), kInvalidDeviceMessage,
         Shown::kNothing, deviceTold_);
  Accept(LoadMapFile(files_, paths_, programs_, values_.buttonCount, showWarning_, tellMapProblem_),
         kInvalidMapMessage, Shown::kNothing, mapTold_);
}

}  // namespace sv
