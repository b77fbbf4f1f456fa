#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Processes.h"

namespace sv {

// Logs every start. A start fails while `failure` holds a reason; otherwise it succeeds and
// calls `onStart` (for example to let the simulated desktop open the program's window).
class SimProcesses final : public Processes {
 public:
  Result<void> Start(const std::string& path) override {
    starts.push_back(path);
    if (failure) return Error{"cannot start " + path + ": " + *failure};
    if (onStart) onStart(path);
    return {};
  }

  std::vector<std::string> starts;
  std::optional<std::string> failure;
  std::function<void(const std::string& path)> onStart;
};

}  // namespace sv
