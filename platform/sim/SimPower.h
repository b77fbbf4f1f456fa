#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Power.h"

namespace sv {

// Logs every privilege test and shut-down request; the answers are set by the test. Suspend()
// and Resume() deliver the system's sleep signal to the handler being watched, if any.
class SimPower final : public Power {
 public:
  bool EnableShutdownPrivilege() override {
    ++privilegeChecks;
    return privilegeEnabled;
  }
  Result<void> RequestShutDown(ShutDownKind kind) override {
    requests.push_back(kind);
    if (requestFailure) return Error{*requestFailure};
    return {};
  }
  void WatchSleep(std::function<void(bool suspending)> handler) override {
    handler_ = std::move(handler);
  }

  bool Watching() const { return static_cast<bool>(handler_); }
  // False when nobody watches, as when the signal goes unheard.
  bool Suspend() { return Deliver(true); }
  bool Resume() { return Deliver(false); }

  bool privilegeEnabled = true;
  std::optional<std::string> requestFailure;
  int privilegeChecks = 0;
  std::vector<ShutDownKind> requests;

 private:
  bool Deliver(bool suspending) {
    if (!handler_) return false;
    auto handler = handler_;  // the handler may stop watching
    handler(suspending);
    return true;
  }

  std::function<void(bool)> handler_;
};

}  // namespace sv
