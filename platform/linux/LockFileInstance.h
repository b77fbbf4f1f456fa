#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <memory>
#include <vector>

#include "SingleInstance.h"

namespace sv {

// A per-user lock file in the runtime directory; the lock goes with the process, also when it
// dies, so a stale lock never keeps the program from starting. Forward requests go through a
// local socket beside the lock, which only the holder of the lock listens on.
class LockFileInstance final : public SingleInstance {
 public:
  bool Claim(std::string_view name) override;
  void AnswerForwardRequests(std::string_view name, std::function<void()> comeForward) override;
  bool AskHolderForward(std::string_view name) override;

 private:
  std::vector<std::unique_ptr<QLockFile>> locks_;
  std::vector<std::unique_ptr<QLocalServer>> servers_;
};

}  // namespace sv
