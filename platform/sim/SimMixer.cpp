/*
 * Keeps lines, controls and the destination order keyed by ids from one shared counter, so a line
 * id never equals a control id. Every query first calls IsOpen, which closes the mixer once
 * `present` turns false. A mixer that went away therefore answers nothing until Open succeeds
 * again. The injected failure flags are checked only after that.
 */
#include "SimMixer.h"

#include <algorithm>

namespace sv {

SimMixer::SimMixer() {
  // Ids start at 1, so the speakers line is 1, volume is 2 and mute is 3. The line is destination
  // 0 because it is the first one added.
  speakersLine = AddLine(kSpeakersComponent, 2);
  volumeControl = AddControl(speakersLine, kVolumeControlType);
  muteControl = AddControl(speakersLine, kMuteControlType);
}

std::uint32_t SimMixer::AddLine(std::uint32_t componentType, std::uint32_t channels) {
  const std::uint32_t id = nextId_++;
  lines_[id] = MixerLine{id, componentType, channels};
  destinations_.push_back(id);
  return id;
}

std::uint32_t SimMixer::AddControl(std::uint32_t lineId, std::uint32_t controlType,
                                   std::int32_t value) {
  const std::uint32_t id = nextId_++;
  // Throws when the line does not exist. The value vector is sized from the line's channel count
  // at this moment.
  controls_[id] =
      Control{lineId, controlType, std::vector<std::int32_t>(lines_.at(lineId).channels, value)};
  return id;
}

void SimMixer::RemoveControl(std::uint32_t controlId) { controls_.erase(controlId); }

void SimMixer::MakeFirstDestination(std::uint32_t lineId) {
  // Erasing any earlier entry first keeps the line listed only once.
  std::erase(destinations_, lineId);
  destinations_.insert(destinations_.begin(), lineId);
}

Result<void> SimMixer::Open() {
  ++openAttempts;
  // `open_` follows `present` on each attempt, so opening again after the mixer returns
  // reconnects.
  open_ = present;
  if (!open_) return Error{"the sound server is not running"};
  return {};
}

bool SimMixer::IsOpen() {
  if (!present) open_ = false;
  return open_;
}

std::optional<MixerLine> SimMixer::LineByComponentType(std::uint32_t componentType) {
  if (!IsOpen()) return std::nullopt;
  // Searches in destination order, so after MakeFirstDestination that line beats an older line of
  // the same component type.
  for (std::uint32_t id : destinations_) {
    if (lines_.at(id).componentType == componentType) return lines_.at(id);
  }
  return std::nullopt;
}

std::optional<MixerLine> SimMixer::DestinationLine(std::uint32_t index) {
  if (!IsOpen() || index >= destinations_.size()) return std::nullopt;
  return lines_.at(destinations_[index]);
}

std::optional<MixerControl> SimMixer::LineControl(std::uint32_t lineId, std::uint32_t controlType) {
  if (!IsOpen()) return std::nullopt;
  // Of several matching controls, the one with the lowest id wins, since the map is ordered by id.
  for (const auto& [id, control] : controls_) {
    if (control.lineId == lineId && control.controlType == controlType) {
      return MixerControl{id, controlType};
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::int32_t>> SimMixer::ControlValues(std::uint32_t controlId,
                                                                 std::uint32_t channels) {
  auto it = controls_.find(controlId);
  // Asking for more channels than the line has gives only the line's values. For example, 5 on the
  // stereo line gives two.
  if (!IsOpen() || failValueQueries || it == controls_.end() || channels == 0) return std::nullopt;
  std::vector<std::int32_t> values = it->second.values;
  values.resize(std::min<std::size_t>(channels, values.size()));
  return values;
}

bool SimMixer::SetControlValue(std::uint32_t controlId, std::int32_t value) {
  auto it = controls_.find(controlId);
  if (!IsOpen() || failSets || it == controls_.end()) return false;
  // Every channel gets the same value, so a stereo control set to 7 reads back {7, 7}.
  std::fill(it->second.values.begin(), it->second.values.end(), value);
  return true;
}

}  // namespace sv
