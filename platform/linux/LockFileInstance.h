#pragma once

#include <QLockFile>
#include <memory>
#include <vector>

#include "SingleInstance.h"

namespace sv {

// A per-user lock file in the runtime directory; the lock goes with the process, also when it
// dies, so a stale lock never keeps the program from starting.
class LockFileInstance final : public SingleInstance {
 public:
  bool Claim(std::string_view name) override;

 private:
  std::vector<std::unique_ptr<QLockFile>> locks_;
};

}  // namespace sv
