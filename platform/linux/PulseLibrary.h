#pragma once

#include <pulse/pulseaudio.h>

#include "Result.h"

namespace sv {

// The calls of libpulse that the mixer makes.
#define SV_PULSE_CALLS(X)                \
  X(pa_mainloop_new)                     \
  X(pa_mainloop_get_api)                 \
  X(pa_mainloop_free)                    \
  X(pa_mainloop_prepare)                 \
  X(pa_mainloop_poll)                    \
  X(pa_mainloop_dispatch)                \
  X(pa_mainloop_iterate)                 \
  X(pa_context_new)                      \
  X(pa_context_connect)                  \
  X(pa_context_disconnect)               \
  X(pa_context_unref)                    \
  X(pa_context_get_state)                \
  X(pa_context_errno)                    \
  X(pa_context_get_server_info)          \
  X(pa_context_get_sink_info_by_index)   \
  X(pa_context_get_sink_info_by_name)    \
  X(pa_context_set_sink_mute_by_index)   \
  X(pa_context_set_sink_volume_by_index) \
  X(pa_operation_get_state)              \
  X(pa_operation_cancel)                 \
  X(pa_operation_unref)                  \
  X(pa_cvolume_set)                      \
  X(pa_strerror)

// libpulse, loaded when the mixer first connects rather than with the program: the library
// brings a score of others (sound file codecs among them) that a start-up does not need before
// the receiver is connected.
struct PulseLibrary {
#define SV_PULSE_POINTER(call) decltype(&::call) call = nullptr;
  SV_PULSE_CALLS(SV_PULSE_POINTER)
#undef SV_PULSE_POINTER
};

// The library with every call found, loaded on the first call and kept for the run; or why it
// cannot be used (not installed, or a call missing from it).
Result<const PulseLibrary*> LoadPulseLibrary();

}  // namespace sv
