#pragma once

#include <memory>

#include "HiddenWindow.h"
#include "Power.h"

namespace sv {

// Shutting down through ExitWindowsEx with the shut-down privilege; suspend and resume from
// WM_POWERBROADCAST, which only top-level windows receive: a hidden one of this thread.
class Win32Power final : public Power {
 public:
  Win32Power();

  // Enables SeShutdownPrivilege in the process token.
  bool EnableShutdownPrivilege() override;
  // ExitWindowsEx answers at once; the answer is handed on from the message loop.
  void RequestShutDown(ShutDownKind kind, std::function<void(Result<void>)> answered) override;
  // Resuming is told once per suspend, although Windows announces it twice (automatic, and again
  // when the user is back).
  void WatchSleep(std::function<void(bool suspending)> handler) override;

 private:
  std::optional<LRESULT> Handle(UINT message, WPARAM wParam);

  std::function<void(bool)> sleepHandler_;
  bool suspended_ = false;
  std::vector<std::pair<Result<void>, std::function<void(Result<void>)>>> answers_;
  HiddenWindow window_;
};

}  // namespace sv
