#pragma once

#include <functional>

namespace sv {

// The one periodic timer that drives the agent. Ticks arrive on the user-interface thread, also
// inside modal windows' event loops, straight from the timer's own handling.
class TickTimer {
 public:
  virtual ~TickTimer() = default;

  virtual void Start(int intervalMs, std::function<void()> onTick) = 0;
  virtual void Stop() = 0;
  // Runs `step` once the timer's own handling has ended (at once in the simulation): a modal
  // window opened straight from a tick would hold the timer's next ticks back, one opened from
  // `step` does not.
  virtual void Defer(std::function<void()> step) = 0;
};

}  // namespace sv
