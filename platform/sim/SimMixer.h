#pragma once

#include <map>
#include <vector>

#include "Mixer.h"

namespace sv {

// A mixer of lines with controls, each control holding one value per channel of its line.
// Starts as one stereo speakers line, destination 0, with a volume control (both channels 0) and
// a mute control (0). Failures are injected by the fields below; a mixer that was not present
// when it was opened, or has gone since, stays closed until it is opened again.
class SimMixer final : public Mixer {
 public:
  SimMixer();

  // Adds a line after the existing destinations; returns its id.
  std::uint32_t AddLine(std::uint32_t componentType, std::uint32_t channels);
  // Adds a control to a line with every channel at `value`; returns its id.
  std::uint32_t AddControl(std::uint32_t lineId, std::uint32_t controlType, std::int32_t value = 0);
  void RemoveControl(std::uint32_t controlId);
  // Makes the line destination 0, moving the others down.
  void MakeFirstDestination(std::uint32_t lineId);

  std::vector<std::int32_t>& Values(std::uint32_t controlId) {
    return controls_.at(controlId).values;
  }

  // The line and controls the mixer starts with.
  std::uint32_t speakersLine = 0;
  std::uint32_t volumeControl = 0;
  std::uint32_t muteControl = 0;

  bool present = true;            // false: there is no mixer to open, and an open one is gone
  bool failValueQueries = false;  // ControlValues fails
  bool failSets = false;          // SetControlValue fails and changes nothing

  int openAttempts = 0;

  // The sound server ends and starts again: the connection an open mixer had is gone.
  void Restart() { open_ = false; }

  Result<void> Open() override;
  bool IsOpen() override;
  std::optional<MixerLine> LineByComponentType(std::uint32_t componentType) override;
  std::optional<MixerLine> DestinationLine(std::uint32_t index) override;
  std::optional<MixerControl> LineControl(std::uint32_t lineId, std::uint32_t controlType) override;
  std::optional<std::vector<std::int32_t>> ControlValues(std::uint32_t controlId,
                                                         std::uint32_t channels) override;
  bool SetControlValue(std::uint32_t controlId, std::int32_t value) override;

 private:
  struct Control {
    std::uint32_t lineId = 0;
    std::uint32_t controlType = 0;
    std::vector<std::int32_t> values;
  };
  std::map<std::uint32_t, MixerLine> lines_;
  std::vector<std::uint32_t> destinations_;
  std::map<std::uint32_t, Control> controls_;
  std::uint32_t nextId_ = 1;
  bool open_ = false;
};

}  // namespace sv
