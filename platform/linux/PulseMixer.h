#pragma once

#include <chrono>
#include <string>

#include "Mixer.h"

struct pa_mainloop;
struct pa_context;
struct pa_operation;
struct pa_sink_info;

namespace sv {

struct PulseLibrary;

// The sound server's output through libpulse (PulseAudio, or PipeWire's pulse server). Opening
// the mixer connects to the server; the speakers line is the default sink, its line id the
// sink's index, and each sink has a volume and a mute control. Volume values 0 to 65535 map
// linearly onto 0 to the server's normal volume (louder reads as 65535); a write sets every
// channel. A connection that breaks (the server ended) leaves the mixer closed until Open
// connects again.
class PulseMixer final : public Mixer {
 public:
  PulseMixer();
  ~PulseMixer() override;
  PulseMixer(const PulseMixer&) = delete;
  PulseMixer& operator=(const PulseMixer&) = delete;

  Result<void> Open() override;
  bool IsOpen() override;
  std::optional<MixerLine> LineByComponentType(std::uint32_t componentType) override;
  std::optional<MixerLine> DestinationLine(std::uint32_t index) override;
  std::optional<MixerControl> LineControl(std::uint32_t lineId, std::uint32_t controlType) override;
  std::optional<std::vector<std::int32_t>> ControlValues(std::uint32_t controlId,
                                                         std::uint32_t channels) override;
  bool SetControlValue(std::uint32_t controlId, std::int32_t value) override;

 private:
  struct Sink;
  static void CollectSink(pa_context*, const pa_sink_info* info, int eol, void* out);
  Result<void> Connect();
  void Disconnect();
  bool Wait(pa_operation* operation);
  std::optional<Sink> DefaultSink();
  std::optional<Sink> SinkByIndex(std::uint32_t index);

  const PulseLibrary* pulse_ = nullptr;  // loaded by the first connect
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace sv
