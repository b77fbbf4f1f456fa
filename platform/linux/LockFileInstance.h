#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <memory>
#include <optional>
#include <vector>

#include "SingleInstance.h"

namespace sv {

// A lock file per user, host and display in the home directory; the lock goes with the process,
// also when it dies, so a stale lock never keeps the program from starting. Forward requests go
// through a local socket beside the lock, which only the holder of the lock listens on.
class LockFileInstance final : public SingleInstance {
 public:
  Result<void> Claim(std::string_view name) override;
  void AnswerForwardRequests(std::string_view name, std::function<void()> comeForward) override;
  bool AskHolderForward(std::string_view name) override;

  // The process that holds the name for this user and display session; nothing when none does.
  static std::optional<qint64> Holder(std::string_view name);

 private:
  std::vector<std::unique_ptr<QLockFile>> locks_;
  std::vector<std::unique_ptr<QLocalServer>> servers_;
};

}  // namespace sv
