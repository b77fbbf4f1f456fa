#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "SingleInstance.h"

namespace sv {

// Names claimed by this process, and names a test says another process holds. Forward requests
// reach this process's answer when it holds the name (a later start of the same program asked),
// and are counted as sent when another process holds it.
class SimInstances final : public SingleInstance {
 public:
  ClaimResult Claim(std::string_view name) override {
    using Outcome = ClaimResult::Outcome;
    std::string key(name);
    if (claimFailure_) return {Outcome::kImpossible, *claimFailure_};
    if (heldElsewhere_.count(key))
      return {Outcome::kHeldElsewhere, "already running (pid " + std::to_string(kHolderPid) + ")"};
    if (claimed_.count(key))
      return {Outcome::kHeldElsewhere, "already running (pid " + std::to_string(kOwnPid) + ")"};
    claimed_.insert(key);
    return {};
  }
  void AnswerForwardRequests(std::string_view name, std::function<void()> comeForward) override {
    answers_[std::string(name)] = std::move(comeForward);
  }
  bool AskHolderForward(std::string_view name) override {
    std::string key(name);
    if (heldElsewhere_.count(key)) {
      ++forwardRequestsSent;
      return true;
    }
    auto answer = answers_.find(key);
    if (!claimed_.count(key) || answer == answers_.end()) return false;
    answer->second();
    return true;
  }

  void HoldElsewhere(std::string name) { heldElsewhere_.insert(std::move(name)); }
  // Every claim from now on is impossible, for this reason (a lock that cannot be made).
  void FailClaims(std::string reason) { claimFailure_ = std::move(reason); }

  // The process ids a refused claim names: another process's, or this one's.
  static constexpr int kHolderPid = 4242;
  static constexpr int kOwnPid = 100;

  int forwardRequestsSent = 0;

 private:
  std::set<std::string> claimed_;
  std::set<std::string> heldElsewhere_;
  std::optional<std::string> claimFailure_;
  std::map<std::string, std::function<void()>> answers_;
};

}  // namespace sv
