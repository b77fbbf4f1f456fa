#pragma once

#include <chrono>

namespace sv {

// Waiting on the user-interface thread without stopping it.
class Pause {
 public:
  virtual ~Pause() = default;

  // Returns after `time`, having handled the user interface's events meanwhile (timers, the tray,
  // the ending signals); returns sooner once the program has been told to end.
  virtual void For(std::chrono::milliseconds time) = 0;
};

}  // namespace sv
