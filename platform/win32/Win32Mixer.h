#pragma once

#include "Mixer.h"

struct IAudioEndpointVolume;

namespace sv {

// The default output device's volume through IAudioEndpointVolume (the mixer API of old changes
// only the calling program's own volume since Vista). Its one line is the speakers, id 0, with a
// volume control (id 0, each channel's scalar level as 0 to 65535) and a mute control (id 1).
// A device that went away (unplugged, or no longer the default) leaves the mixer closed until
// Open finds the default again. Needs COM on the calling thread, which Open sets up.
class Win32Mixer final : public Mixer {
 public:
  Win32Mixer() = default;
  ~Win32Mixer() override;
  Win32Mixer(const Win32Mixer&) = delete;
  Win32Mixer& operator=(const Win32Mixer&) = delete;

  Result<void> Open() override;
  bool IsOpen() override;
  std::optional<MixerLine> LineByComponentType(std::uint32_t componentType) override;
  std::optional<MixerLine> DestinationLine(std::uint32_t index) override;
  std::optional<MixerControl> LineControl(std::uint32_t lineId, std::uint32_t controlType) override;
  std::optional<std::vector<std::int32_t>> ControlValues(std::uint32_t controlId,
                                                         std::uint32_t channels) override;
  bool SetControlValue(std::uint32_t controlId, std::int32_t value) override;

 private:
  // Closes the mixer when the answer says the device has gone; true when the call succeeded.
  bool Succeeded(long result);
  void Close();

  IAudioEndpointVolume* volume_ = nullptr;
  bool comStarted_ = false;
};

}  // namespace sv
