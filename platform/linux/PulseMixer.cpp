/*
 * Drives the sound server synchronously: each mixer call sends one libpulse request and spins the
 * mixer's own main loop until the answer comes or the time-out passes. Connect and Disconnect own
 * the loop and context, and every sink lookup goes through IsOpen first, which drops a broken
 * connection. Control ids pack a sink index with a mute bit, so controls need no table of their
 * own.
 */
#include "PulseMixer.h"

#include <algorithm>
#include <cmath>

#include "PulseLibrary.h"

namespace sv {

namespace {

// Bounds both connecting and each request.
constexpr auto kReplyTimeout = std::chrono::seconds(2);
constexpr std::int32_t kMixerMax = 65535;

// Sink 5 gives 10 for volume and 11 for mute; the control calls split an id back with >> 1 and &
// 1.
std::uint32_t ControlIdOf(std::uint32_t sinkIndex, bool mute) {
  return sinkIndex << 1 | (mute ? 1u : 0u);
}

// Clamps to 0..65535 and scales linearly, so 65535 lands on PA_VOLUME_NORM; -5 becomes 0 and 70000
// becomes PA_VOLUME_NORM.
pa_volume_t ToServerVolume(std::int32_t value) {
  const double clamped = std::clamp<double>(value, 0, kMixerMax);
  return static_cast<pa_volume_t>(std::lround(clamped * PA_VOLUME_NORM / kMixerMax));
}

// The inverse scaling, capped so that any volume above PA_VOLUME_NORM reads as 65535.
std::int32_t FromServerVolume(pa_volume_t volume) {
  const double value = std::round(static_cast<double>(volume) * kMixerMax / PA_VOLUME_NORM);
  return static_cast<std::int32_t>(std::min<double>(value, kMixerMax));
}

// Completion callback for set requests: the server's success flag becomes the bool whose address
// the caller passed.
void NoteSuccess(pa_context*, int success, void* done) { *static_cast<bool*>(done) = success != 0; }

}  // namespace

struct PulseMixer::Sink {
  std::uint32_t index = 0;
  pa_cvolume volume{};
  bool mute = false;
};

void PulseMixer::CollectSink(pa_context*, const pa_sink_info* info, int eol, void* out) {
  // Called once per matching sink and once more with eol set; only a real entry is stored, so a
  // missing sink leaves the optional empty.
  if (eol == 0 && info != nullptr) {
    *static_cast<std::optional<Sink>*>(out) = Sink{info->index, info->volume, info->mute != 0};
  }
}

PulseMixer::PulseMixer() = default;

PulseMixer::~PulseMixer() { Disconnect(); }

// Frees the context before the loop it was made on, and does nothing when nothing is open, which
// lets Connect call it first.
void PulseMixer::Disconnect() {
  if (context_) {
    pulse_->pa_context_disconnect(context_);
    pulse_->pa_context_unref(context_);
    context_ = nullptr;
  }
  if (loop_) {
    pulse_->pa_mainloop_free(loop_);
    loop_ = nullptr;
  }
}

Result<void> PulseMixer::Connect() {
  Disconnect();
  auto library = LoadPulseLibrary();
  if (!library) return Error{"cannot connect to the sound server: " + library.error().message};
  pulse_ = *library;
  loop_ = pulse_->pa_mainloop_new();
  if (!loop_) return Error{"cannot connect to the sound server: out of memory"};
  context_ = pulse_->pa_context_new(pulse_->pa_mainloop_get_api(loop_), "Sonavista");
  if (!context_) {
    Disconnect();
    return Error{"cannot connect to the sound server: out of memory"};
  }
  // NOAUTOSPAWN keeps libpulse from starting a server when none runs; a failure here skips the
  // wait and reports the context's error.
  if (pulse_->pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
    for (;;) {
      const pa_context_state_t state = pulse_->pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return {};
      // A failed or terminated context ends the wait and falls through to report why.
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        Disconnect();
        return Error{"cannot connect to the sound server: it did not answer in time"};
      }
      // The 50,000 microsecond limit wakes the loop at least every 50 ms, so the deadline is
      // checked while the server stays silent.
      pulse_->pa_mainloop_prepare(loop_, 50'000);
      pulse_->pa_mainloop_poll(loop_);
      pulse_->pa_mainloop_dispatch(loop_);
    }
  }
  // Read before Disconnect, which frees the context the error comes from.
  Error error{std::string("cannot connect to the sound server: ") +
              pulse_->pa_strerror(pulse_->pa_context_errno(context_))};
  Disconnect();
  return error;
}

bool PulseMixer::IsOpen() {
  if (!context_) return false;
  // Take in what the server sent meanwhile: a server that ended has closed the connection.
  for (int i = 0; i < 16 && pulse_->pa_mainloop_iterate(loop_, 0, nullptr) > 0; ++i) {
  }
  // Any state but ready tears the connection down, so the mixer stays closed until Open connects
  // again.
  if (pulse_->pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
  Disconnect();
  return false;
}

// Runs the main loop until the operation is done; false when the server does not answer in
// time or the connection breaks.
bool PulseMixer::Wait(pa_operation* operation) {
  // A null operation means the request could not be sent.
  if (!operation) return false;
  const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
  bool done = false;
  for (;;) {
    const pa_operation_state_t state = pulse_->pa_operation_get_state(operation);
    if (state != PA_OPERATION_RUNNING) {
      done = state == PA_OPERATION_DONE;
      break;
    }
    // Cancelling keeps the callback from running later against the caller's locals after this
    // returns.
    if (pulse_->pa_context_get_state(context_) != PA_CONTEXT_READY ||
        std::chrono::steady_clock::now() >= deadline) {
      pulse_->pa_operation_cancel(operation);
      break;
    }
    pulse_->pa_mainloop_prepare(loop_, 50'000);
    pulse_->pa_mainloop_poll(loop_);
    pulse_->pa_mainloop_dispatch(loop_);
  }
  pulse_->pa_operation_unref(operation);
  return done;
}

std::optional<PulseMixer::Sink> PulseMixer::SinkByIndex(std::uint32_t index) {
  if (!IsOpen()) return std::nullopt;
  std::optional<Sink> sink;
  if (!Wait(pulse_->pa_context_get_sink_info_by_index(context_, index, CollectSink, &sink))) {
    return std::nullopt;
  }
  return sink;
}

std::optional<PulseMixer::Sink> PulseMixer::DefaultSink() {
  if (!IsOpen()) return std::nullopt;
  std::string name;
  auto noteDefault = [](pa_context*, const pa_server_info* info, void* out) {
    if (info && info->default_sink_name) *static_cast<std::string*>(out) = info->default_sink_name;
  };
  // Two round trips: the server's default sink name, then that sink's details; an empty name
  // yields nothing.
  if (!Wait(pulse_->pa_context_get_server_info(context_, noteDefault, &name)) || name.empty()) {
    return std::nullopt;
  }
  std::optional<Sink> sink;
  if (!Wait(pulse_->pa_context_get_sink_info_by_name(context_, name.c_str(), CollectSink, &sink))) {
    return std::nullopt;
  }
  return sink;
}

Result<void> PulseMixer::Open() { return Connect(); }

std::optional<MixerLine> PulseMixer::LineByComponentType(std::uint32_t componentType) {
  if (componentType != kSpeakersComponent) return std::nullopt;
  return DestinationLine(0);
}

std::optional<MixerLine> PulseMixer::DestinationLine(std::uint32_t index) {
  if (index != 0) return std::nullopt;
  const auto sink = DefaultSink();
  if (!sink) return std::nullopt;
  // The channel count comes from the sink's volume.
  return MixerLine{sink->index, kSpeakersComponent, sink->volume.channels};
}

std::optional<MixerControl> PulseMixer::LineControl(std::uint32_t lineId,
                                                    std::uint32_t controlType) {
  if (controlType != kVolumeControlType && controlType != kMuteControlType) return std::nullopt;
  // Checks that the sink still exists; sink 3's mute control then gets id 7.
  if (!SinkByIndex(lineId)) return std::nullopt;
  return MixerControl{ControlIdOf(lineId, controlType == kMuteControlType), controlType};
}

std::optional<std::vector<std::int32_t>> PulseMixer::ControlValues(std::uint32_t controlId,
                                                                   std::uint32_t channels) {
  const auto sink = SinkByIndex(controlId >> 1);
  if (!sink || channels == 0) return std::nullopt;
  if ((controlId & 1) != 0) return std::vector<std::int32_t>{sink->mute ? 1 : 0};
  std::vector<std::int32_t> values;
  // Asking for 8 channels of a stereo sink gives two values.
  for (std::uint32_t c = 0; c < std::min<std::uint32_t>(channels, sink->volume.channels); ++c) {
    values.push_back(FromServerVolume(sink->volume.values[c]));
  }
  return values;
}

bool PulseMixer::SetControlValue(std::uint32_t controlId, std::int32_t value) {
  const auto sink = SinkByIndex(controlId >> 1);
  if (!sink) return false;
  bool done = false;
  pa_operation* operation = nullptr;
  if ((controlId & 1) != 0) {
    operation = pulse_->pa_context_set_sink_mute_by_index(context_, sink->index, value != 0 ? 1 : 0,
                                                          NoteSuccess, &done);
  } else {
    pa_cvolume volume;
    // One level for every channel of the sink, so an uneven balance comes out level.
    pulse_->pa_cvolume_set(&volume, sink->volume.channels, ToServerVolume(value));
    operation = pulse_->pa_context_set_sink_volume_by_index(context_, sink->index, &volume,
                                                            NoteSuccess, &done);
  }
  // True only when the request completed and the server reported success.
  return Wait(operation) && done;
}

}  // namespace sv
