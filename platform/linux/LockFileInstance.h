#pragma once

#include <QLockFile>
#include <QSocketNotifier>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SingleInstance.h"

namespace sv {

// A lock file per user, host and display in the home directory; the lock goes with the process,
// also when it dies, so a stale lock never keeps the program from starting. Forward requests go
// through a Unix socket beside the lock, which only the holder of the lock listens on: a
// connection is the request, and the holder's "ok" line the answer.
class LockFileInstance final : public SingleInstance {
 public:
  LockFileInstance() = default;
  ~LockFileInstance() override;
  LockFileInstance(const LockFileInstance&) = delete;
  LockFileInstance& operator=(const LockFileInstance&) = delete;

  ClaimResult Claim(std::string_view name) override;
  void AnswerForwardRequests(std::string_view name, std::function<void()> comeForward) override;
  bool AskHolderForward(std::string_view name) override;

  // The process that holds the name for this user and display session; nothing when none does.
  static std::optional<qint64> Holder(std::string_view name);

 private:
  std::vector<std::unique_ptr<QLockFile>> locks_;
  struct Listener {
    int fd = -1;
    std::string path;
    std::unique_ptr<QSocketNotifier> notifier;
  };

  std::vector<Listener> listeners_;
};

}  // namespace sv
