#pragma once

#include <cstdint>
#include <optional>

#include "Mixer.h"

namespace sv {

inline constexpr std::int32_t kVolumeStep = 3276;  // 65535 / 20, rounded down
inline constexpr std::int32_t kVolumeMax = 65535;

// The speakers' volume and mute. Each step reads the control's value afresh when destination
// line 0 is the speakers line, and otherwise starts from the value kept from before.
class VolumeControl {
 public:
  explicit VolumeControl(Mixer& mixer) : mixer_(mixer) {}

  // Opens the mixer once, at start-up, and reads the current volume. Without a mixer every
  // later step has no effect.
  void OpenMixer();

  void VolumeUp();
  void VolumeDown();
  void ToggleMute();

  std::int32_t CurrentVolume() const { return currentVolume_; }
  std::int32_t CurrentMute() const { return currentMute_; }

 private:
  bool FindLineControl(std::uint32_t componentType, std::uint32_t controlType);
  void ReadControlValue(std::uint32_t controlType);
  void WriteControlValue(std::int32_t value);
  void StepVolume(std::int32_t delta);

  Mixer& mixer_;
  std::int32_t currentVolume_ = 0;
  std::int32_t currentMute_ = 0;
  // The control of the last search. A failed search forgets it, so that a step whose control is
  // missing changes nothing (a mute value never lands on the volume control).
  std::optional<MixerControl> foundControl_;
};

}  // namespace sv
