#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Result.h"

namespace sv {

// Component type of the speakers destination line.
inline constexpr std::uint32_t kSpeakersComponent = 4;
inline constexpr std::uint32_t kVolumeControlType = 0x50030001;
inline constexpr std::uint32_t kMuteControlType = 0x20010002;

struct MixerLine {
  std::uint32_t lineId = 0;
  std::uint32_t componentType = 0;
  std::uint32_t channels = 1;
};

struct MixerControl {
  std::uint32_t controlId = 0;
  std::uint32_t controlType = 0;
};

// The system's output mixer, as lines with controls whose values are 32-bit numbers per channel.
// Volume values run from 0 to 65535; mute values are 0 or 1.
class Mixer {
 public:
  virtual ~Mixer() = default;

  // Opens the first mixer, or says why there is none (no sound server to reach, say). May be
  // called again, to try again. Every other call fails while the mixer is not open.
  virtual Result<void> Open() = 0;

  // Whether the mixer is open: false before Open succeeded, and again once the mixer has gone
  // away (a sound server that ended); Open then connects anew.
  virtual bool IsOpen() = 0;

  virtual std::optional<MixerLine> LineByComponentType(std::uint32_t componentType) = 0;
  virtual std::optional<MixerLine> DestinationLine(std::uint32_t index) = 0;
  virtual std::optional<MixerControl> LineControl(std::uint32_t lineId,
                                                  std::uint32_t controlType) = 0;

  // One value per channel; nothing when the query fails.
  virtual std::optional<std::vector<std::int32_t>> ControlValues(std::uint32_t controlId,
                                                                 std::uint32_t channels) = 0;

  // Sets every channel of the control to `value`.
  virtual bool SetControlValue(std::uint32_t controlId, std::int32_t value) = 0;
};

}  // namespace sv
