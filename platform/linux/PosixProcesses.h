#pragma once

#include "Processes.h"

namespace sv {

// Starts programs with posix_spawn: the path is the program (argument 0 is the path itself, no
// other arguments, no shell), in a session of its own, with the signal mask and dispositions
// reset and no descriptors but 0, 1 and 2. A thread per started program waits for its end, so
// that no zombie is left behind and no SIGCHLD handler is needed.
class PosixProcesses final : public Processes {
 public:
  Result<void> Start(const std::string& path) override;
};

}  // namespace sv
