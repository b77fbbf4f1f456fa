#pragma once

#include <memory>
#include <vector>

#include "HiddenWindow.h"
#include "SingleInstance.h"
#include "UniqueHandle.h"

namespace sv {

// A named mutex per program in the session's namespace (Local\), which goes with the process,
// also when it dies. Forward requests are a registered message sent to a message-only window of
// the holder, named after the program; the sender first lets the holder take the foreground.
class Win32SingleInstance final : public SingleInstance {
 public:
  ClaimResult Claim(std::string_view name) override;
  void AnswerForwardRequests(std::string_view name, std::function<void()> comeForward) override;
  bool AskHolderForward(std::string_view name) override;

 private:
  std::vector<UniqueHandle> mutexes_;
  std::vector<std::unique_ptr<HiddenWindow>> answerers_;
};

}  // namespace sv
