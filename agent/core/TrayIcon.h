#pragma once

namespace sv {

// The tray form as start-up and the tick need it.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;

  // Watches suspend and resume, adds the icon (with the program picture) or waits for a tray to
  // add it to, and makes the tray window the active agent window.
  virtual void Load() = 0;

  // Shows the receiver-connected or the not-connected picture.
  virtual void SetTrayIconState(bool connected) = 0;

  // The form has been unloaded (Exit, or an ending signal): the agent is ending, and start-up,
  // if it is still under way in a message or a wait, goes no further.
  virtual bool Unloaded() const = 0;
};

}  // namespace sv
