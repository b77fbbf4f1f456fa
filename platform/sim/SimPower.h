#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Power.h"

namespace sv {

// Logs every privilege test and shut-down request. The privilege is set by the test; a request
// waits for its answer until the test gives it, as the system answers only after a while.
// Suspend() and Resume() deliver the system's sleep signal to the handler being watched, if any.
class SimPower final : public Power {
 public:
  bool EnableShutdownPrivilege() override {
    ++privilegeChecks;
    return privilegeEnabled;
  }
  void RequestShutDown(ShutDownKind kind, std::function<void(Result<void>)> answered) override {
    requests.push_back(kind);
    pending_.push_back(std::move(answered));
  }
  void WatchSleep(std::function<void(bool suspending)> handler) override {
    handler_ = std::move(handler);
  }

  // Answers the oldest request still waiting; false when none waits.
  bool Answer(Result<void> answer = {}) {
    if (pending_.empty()) return false;
    auto answered = std::move(pending_.front());
    pending_.pop_front();
    answered(std::move(answer));
    return true;
  }
  std::size_t Pending() const { return pending_.size(); }

  bool Watching() const { return static_cast<bool>(handler_); }
  // False when nobody watches, as when the signal goes unheard.
  bool Suspend() { return Deliver(true); }
  bool Resume() { return Deliver(false); }

  bool privilegeEnabled = true;
  int privilegeChecks = 0;
  std::vector<ShutDownKind> requests;

 private:
  bool Deliver(bool suspending) {
    if (!handler_) return false;
    auto handler = handler_;  // the handler may stop watching
    handler(suspending);
    return true;
  }

  std::deque<std::function<void(Result<void>)>> pending_;
  std::function<void(bool)> handler_;
};

}  // namespace sv
