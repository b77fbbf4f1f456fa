#pragma once

#include <string>

#include "Result.h"

namespace sv {

// Starting other programs.
class Processes {
 public:
  virtual ~Processes() = default;

  // Starts the program at `path` with no arguments and no shell, detached from the caller (own
  // session, no inherited descriptors), without waiting for it. Fails with "cannot start PATH:
  // REASON" when it cannot be started.
  virtual Result<void> Start(const std::string& path) = 0;
};

}  // namespace sv
