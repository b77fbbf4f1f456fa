#pragma once

#include "Processes.h"

namespace sv {

// Starts programs with CreateProcessW: the quoted path is the whole command line, nothing is
// inherited (handles, console), and the program starts in its own directory, as Explorer starts
// it. The handles are let go at once: nothing waits for the program.
class Win32Processes final : public Processes {
 public:
  Result<void> Start(const std::string& path) override;
};

}  // namespace sv
