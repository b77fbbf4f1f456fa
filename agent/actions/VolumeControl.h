#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Mixer.h"

namespace sv {

inline constexpr std::int32_t kVolumeStep = 3276;  // 65535 / 20, rounded down
inline constexpr std::int32_t kVolumeMax = 65535;

// The speakers' volume and mute. Each step reads the control's value afresh when destination
// line 0 is the speakers line, and otherwise starts from the value kept from before.
class VolumeControl {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A sound server that starts after the agent, or restarts, is reached this long after the
  // last try at the latest (on the next volume or mute key).
  static constexpr std::chrono::seconds kReopenInterval{1};

  explicit VolumeControl(Mixer& mixer, Clock clock = std::chrono::steady_clock::now)
      : mixer_(mixer), clock_(std::move(clock)) {}

  // Opens the mixer at start-up and reads the current volume. While there is no mixer (it could
  // not be opened, or has gone since), steps have no effect, and each step first tries to open
  // it again, at most once per kReopenInterval.
  void OpenMixer();

  void VolumeUp();
  void VolumeDown();
  void ToggleMute();

  // Whether the last step or toggle changed the control; if not, why: no sound server (with the
  // reason the mixer gave), no such control, or the control refused the value.
  const Result<void>& LastChange() const { return lastChange_; }

  std::int32_t CurrentVolume() const { return currentVolume_; }
  // Whether the last step moved the volume: at either end of the range it stays where it is.
  bool LastStepMoved() const { return lastStepMoved_; }
  std::int32_t CurrentMute() const { return currentMute_; }
  // Nothing while the mixer is open; otherwise why not, as far as known.
  std::optional<std::string> MixerProblem();

 private:
  bool FindLineControl(std::uint32_t componentType, std::uint32_t controlType);
  void ReadControlValue(std::uint32_t controlType);
  // Writes the found control, and keeps in lastChange_ whether that happened and why not.
  bool WriteControlValue(std::int32_t value);
  void StepVolume(std::int32_t delta);
  void ReopenWhenDue();

  Mixer& mixer_;
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> lastOpen_;  // the last try
  Result<void> opened_;                                            // its outcome
  Result<void> lastChange_;
  std::int32_t currentVolume_ = 0;
  std::int32_t currentMute_ = 0;
  bool lastStepMoved_ = false;
  // The control of the last search. A failed search forgets it, so that a step whose control is
  // missing changes nothing (a mute value never lands on the volume control).
  std::optional<MixerControl> foundControl_;
};

}  // namespace sv
