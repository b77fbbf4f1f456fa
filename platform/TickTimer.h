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
  // Holds the ticks back while the tick in progress waits for something (a report) that the
  // event loop brings: a tick that fell due meanwhile could only wait for it, and its wake-up is
  // saved. `Resume` says whether one fell due, which the caller then runs itself; the ticks go on
  // from then, or at their planned time when none fell due. Start and Stop end a hold.
  virtual void Hold() = 0;
  virtual bool Resume() = 0;
  // Lets the ticks sleep until the event loop wakes for anything (a watched directory changed, a
  // window event came): the tick that ran found that nothing it looks at can change unless the
  // loop hears of it first, so the ticks meanwhile would find what it found. The ticks then go on
  // at their planned times. Start, Stop and Hold end a sleep.
  virtual void SleepUntilTheLoopWakes() = 0;
};

}  // namespace sv
