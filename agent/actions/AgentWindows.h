#pragma once

namespace sv {

// The agent's own windows as the dispatcher sees them: which one is in front, and the
// shut-down confirmation.
class AgentWindows {
 public:
  virtual ~AgentWindows() = default;

  // True while no agent dialog is open: the tray form's window is the active agent window.
  virtual bool ActiveWindowIsTray() const = 0;

  // Brings the active agent window (an open dialog) to the front.
  virtual void BringActiveWindowForward() = 0;

  // Shows the shut-down confirmation modally; returns when it has closed. Ticks keep running.
  virtual void ShowShutDownConfirmation() = 0;
};

}  // namespace sv
