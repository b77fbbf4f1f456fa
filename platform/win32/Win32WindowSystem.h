#pragma once

#include "WindowSystem.h"

namespace sv {

// The desktop's top-level windows as EnumWindows lists them (top of the z-order first). A window
// with an owner counts as transient; a minimised window is visible, as Windows keeps it.
class Win32WindowSystem final : public WindowSystem {
 public:
  std::vector<WindowId> TopLevelWindows() override;
  std::optional<WindowFacts> Describe(WindowId window) override;
  // Compared exactly: FindWindow would ignore the letter case.
  WindowId FindByTitle(std::string_view title) override;
  std::optional<bool> IsMinimised(WindowId window) override;
  void Restore(WindowId window) override;
  // SetForegroundWindow; where the system's foreground lock refuses a process that is not in
  // the foreground, once more with this thread's input joined to the foreground window's.
  void Activate(WindowId window) override;
  // The window, or a window it owns, is the foreground window.
  bool HasFocus(WindowId window) override;
  // Looks every few milliseconds.
  bool WaitForFocus(WindowId window, std::chrono::milliseconds limit) override;
};

}  // namespace sv
