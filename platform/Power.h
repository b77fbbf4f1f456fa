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

  // Asks the system to shut down (kind ShutDown: halt; PowerOff: halt and switch off). The
  // answer says whether the request was accepted, with the system's reason when it was not.
  virtual Result<void> RequestShutDown(ShutDownKind kind) = 0;

  // `handler(true)` runs before the system suspends, `handler(false)` after it resumes, on the
  // user-interface thread. A later call replaces the handler; an empty handler stops watching.
  virtual void WatchSleep(std::function<void(bool suspending)> handler) = 0;
};

}  // namespace sv
