#pragma once

#include <functional>

#include "Result.h"

namespace sv {

enum class ShutDownKind { ShutDown, PowerOff };

// Shutting the computer down, and the system's suspend and resume.
class Power {
 public:
  virtual ~Power() = default;

  // Whether this process may ask for the shut-down (possibly after the user authenticates).
  virtual bool EnableShutdownPrivilege() = 0;

  // Asks the system to shut down (kind ShutDown: halt; PowerOff: halt and switch off) and returns
  // at once. `answered` runs later, on the user-interface thread, with the system's answer: the
  // request accepted, or refused with the system's reason. The answer can take long: the system
  // may first ask the user to authenticate.
  virtual void RequestShutDown(ShutDownKind kind, std::function<void(Result<void>)> answered) = 0;

  // `handler(true)` runs before the system suspends, `handler(false)` after it resumes, on the
  // user-interface thread. A later call replaces the handler; an empty handler stops watching.
  virtual void WatchSleep(std::function<void(bool suspending)> handler) = 0;
};

}  // namespace sv
