/*
 * Steps the speakers' volume and toggles their mute through the mixer, reopening a closed mixer no
 * more often than kReopenInterval allows. Each change first finds the control and reads its value
 * into currentVolume_ or currentMute_. It then writes the new value and leaves the outcome in
 * lastChange_ for the caller's line.
 */
#include "VolumeControl.h"

#include <algorithm>

namespace sv {

void VolumeControl::OpenMixer() {
  // The time is taken before the attempt, so a failed open also waits the full interval.
  lastOpen_ = clock_();
  opened_ = mixer_.Open();
  if (!opened_) return;
  if (FindLineControl(kSpeakersComponent, kVolumeControlType)) {
    ReadControlValue(kVolumeControlType);
  }
}

void VolumeControl::ReopenWhenDue() {
  if (mixer_.IsOpen()) return;
  // A mixer that was never opened is opened at once.
  if (!lastOpen_ || clock_() - *lastOpen_ >= kReopenInterval) OpenMixer();
}

std::optional<std::string> VolumeControl::MixerProblem() {
  if (mixer_.IsOpen()) return std::nullopt;
  // If the open failed, its reason is given; otherwise the open succeeded but the mixer has closed
  // since.
  if (!opened_) return opened_.error().message;
  return "the sound server has gone";
}

bool VolumeControl::FindLineControl(std::uint32_t componentType, std::uint32_t controlType) {
  const auto line = mixer_.LineByComponentType(componentType);
  // foundControl_ is cleared when the line or control is missing, so WriteControlValue then
  // reports that the speakers have no such control.
  foundControl_ = line ? mixer_.LineControl(line->lineId, controlType) : std::nullopt;
  return foundControl_.has_value();
}

void VolumeControl::ReadControlValue(std::uint32_t controlType) {
  const auto destination = mixer_.DestinationLine(0);
  // When destination 0 is not the speakers, the stored value stays as it was.
  if (!destination || destination->componentType != kSpeakersComponent) return;

  // A failed query leaves the zero the value buffer starts with.
  std::int32_t value = 0;
  const auto speakers = mixer_.LineByComponentType(kSpeakersComponent);
  const auto control = speakers ? mixer_.LineControl(speakers->lineId, controlType) : std::nullopt;
  if (control) {
    const bool volume = controlType == kVolumeControlType;
    const auto values =
        mixer_.ControlValues(control->controlId, volume ? destination->channels : 1);
    if (values && !values->empty()) value = values->front();
  }
  (controlType == kVolumeControlType ? currentVolume_ : currentMute_) = value;
}

bool VolumeControl::WriteControlValue(std::int32_t value) {
  // Checks run in order: mixer closed, then no control found, then the set refused.
  if (auto problem = MixerProblem()) {
    lastChange_ = Error{"no sound server: " + *problem};
  } else if (!foundControl_) {
    lastChange_ = Error{"the speakers have no such control"};
  } else if (!mixer_.SetControlValue(foundControl_->controlId, value)) {
    lastChange_ = Error{"the sound server refused the value"};
  } else {
    lastChange_ = {};
  }
  return lastChange_.ok();
}

void VolumeControl::StepVolume(std::int32_t delta) {
  ReopenWhenDue();
  FindLineControl(kSpeakersComponent, kVolumeControlType);
  ReadControlValue(kVolumeControlType);
  const std::int32_t read = currentVolume_;
  currentVolume_ = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{currentVolume_} + delta, 0, kVolumeMax));
  lastStepMoved_ = currentVolume_ != read;
  WriteControlValue(currentVolume_);
}

void VolumeControl::VolumeUp() { StepVolume(kVolumeStep); }

void VolumeControl::VolumeDown() { StepVolume(-kVolumeStep); }

void VolumeControl::ToggleMute() {
  ReopenWhenDue();
  FindLineControl(kSpeakersComponent, kMuteControlType);
  ReadControlValue(kMuteControlType);
  const std::int32_t value = currentMute_ == 1 ? 0 : currentMute_ == 0 ? 1 : currentMute_;
  WriteControlValue(value);
}

}  // namespace sv
