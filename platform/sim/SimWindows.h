#pragma once

#include <chrono>
#include <map>
#include <vector>

#include "WindowSystem.h"

namespace sv {

struct SimWindow {
  std::string className;
  std::string title;
  bool hasParent = false;
  bool visible = true;
  bool enabled = true;
  bool minimised = false;
  bool placementReadable = true;
  bool takesFocus = true;  // false: the window manager raises it but never gives it the focus
};

// A desktop of top-level windows in stacking order, with a window manager that carries out each
// activation (raise, then focus) `activationDelay` after it was asked for, in simulated time.
// Time passes only through Advance, Settle and WaitForFocus. Every restore and activation
// request is logged.
class SimWindows final : public WindowSystem {
 public:
  using Millis = std::chrono::milliseconds;

  // Opens a window on top of the others; returns its id (never 0).
  WindowId Open(SimWindow window);
  void Close(WindowId window);
  // The window's state, to inspect or change; the window must exist.
  SimWindow& At(WindowId window);
  // The active window, which has the input focus; 0 when none has.
  WindowId Active() const { return active_; }

  // The window that the program at `path` opens when it is started (see ProgramStarted).
  void OpensWhenStarted(const std::string& path, SimWindow window);
  // Called when a process starts: opens the windows registered for its path.
  void ProgramStarted(const std::string& path);

  // Lets `time` pass; the activations that fall due meanwhile are carried out.
  void Advance(Millis time);
  // Lets time pass until every activation asked for has been carried out.
  void Settle();
  Millis Now() const { return now_; }

  std::vector<WindowId> TopLevelWindows() override;
  std::optional<WindowFacts> Describe(WindowId window) override;
  WindowId FindByTitle(std::string_view title) override;
  std::optional<bool> IsMinimised(WindowId window) override;
  void Restore(WindowId window) override;
  void Activate(WindowId window) override;
  bool HasFocus(WindowId window) override;
  // Lets simulated time pass, up to `limit`, until the window has the focus.
  bool WaitForFocus(WindowId window, Millis limit) override;

  Millis activationDelay{30};
  std::vector<WindowId> restored;
  std::vector<WindowId> activated;

 private:
  struct PendingActivation {
    WindowId window;
    Millis due;
  };
  void CarryOut(WindowId window);

  std::map<WindowId, SimWindow> windows_;
  std::vector<WindowId> stacking_;  // top first
  std::multimap<std::string, SimWindow> openOnStart_;
  std::vector<PendingActivation> pending_;  // soonest first
  Millis now_{0};
  WindowId nextId_ = 0x400001;
  WindowId active_ = 0;
};

}  // namespace sv
