#pragma once

#include <functional>
#include <string_view>

#include "Result.h"

namespace sv {

// One running copy per user, display session and program.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;

  // Claims the name for this process for as long as it runs, for this user and display session.
  // Refused with "already running (pid N)" when another process holds it, or with why the claim
  // could not be made.
  virtual Result<void> Claim(std::string_view name) = 0;

  // For a name this process has claimed: calls `comeForward` each time a later start asks the
  // holder to come forward (AskHolderForward), from the event loop.
  virtual void AnswerForwardRequests(std::string_view name, std::function<void()> comeForward) = 0;

  // Asks the process that holds the name to come forward; false when none answered.
  virtual bool AskHolderForward(std::string_view name) = 0;
};

}  // namespace sv
