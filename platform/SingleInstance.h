#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sv {

// What came of a claim: true when this process holds the name now.
struct ClaimResult {
  enum class Outcome {
    kClaimed,
    kHeldElsewhere,  // another process holds the name: "already running (pid N)"
    kImpossible,     // no claim can be made here (the lock cannot be made): why not
  };
  Outcome outcome = Outcome::kClaimed;
  std::string reason;

  explicit operator bool() const { return outcome == Outcome::kClaimed; }
};

// One running copy per user, display session and program.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;

  // Claims the name for this process for as long as it runs, for this user and display session.
  virtual ClaimResult Claim(std::string_view name) = 0;

  // For a name this process has claimed: calls `comeForward` each time a later start asks the
  // holder to come forward (AskHolderForward), from the event loop.
  virtual void AnswerForwardRequests(std::string_view name, std::function<void()> comeForward) = 0;

  // Asks the process that holds the name to come forward; false when none answered.
  virtual bool AskHolderForward(std::string_view name) = 0;
};

}  // namespace sv
