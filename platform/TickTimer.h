#pragma once

#include <functional>

namespace sv {

// The one periodic timer that drives the agent. Ticks arrive on the user-interface thread, also
// inside modal windows' event loops.
class TickTimer {
 public:
  virtual ~TickTimer() = default;

  virtual void Start(int intervalMs, std::function<void()> onTick) = 0;
  virtual void Stop() = 0;
};

}  // namespace sv
