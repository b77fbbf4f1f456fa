#pragma once

#include <map>
#include <memory>
#include <string>

#include "KwinScript.h"
#include "WindowSystem.h"
#include "XwaylandClasses.h"

namespace sv {

// The windows as our KWin script reports them. A window's class is its app_id, or for an
// XWayland window the class of its WM_CLASS as XWayland has it (KWin keeps it in lower case only,
// which serves when XWayland cannot be asked). The script says nothing of stacking: windows are
// ordered by when they were last activated, most recent first, then those never activated in the
// order KWin lists them, newest first. Each query asks the script afresh, except inside one action,
// whose first query does it for the rest. A script that does not answer in time is loaded again,
// once; failing that, the state it reported last stands.
class KwinWindowSystem final : public WindowSystem {
 public:
  explicit KwinWindowSystem(std::unique_ptr<KwinScript> script);

  std::vector<WindowId> TopLevelWindows() override;
  std::optional<WindowFacts> Describe(WindowId window) override;
  WindowId FindByTitle(std::string_view title) override;
  std::optional<bool> IsMinimised(WindowId window) override;
  void Restore(WindowId window) override;
  // Asks KWin to activate the window (restored first).
  void Activate(WindowId window) override;
  bool HasFocus(WindowId window) override;
  // Waits on the script's reports, not by polling.
  bool WaitForFocus(WindowId window, std::chrono::milliseconds limit) override;
  void BeginAction() override;
  void EndAction() override;

 private:
  std::optional<KwinWindows> Ask(KwinScript::Command command, const std::string& window);
  const KwinWindows& Current();
  void Take(KwinWindows state);
  const KwinWindow* Find(WindowId window) const;
  std::string KwinId(WindowId window) const;

  std::unique_ptr<KwinScript> script_;
  XwaylandClasses xwaylandClasses_;
  KwinWindows state_;
  std::map<std::string, WindowId> ids_;  // KWin's id to ours, for the windows there now
  WindowId nextId_ = 1;
  int actions_ = 0;
  bool fresh_ = false;  // inside an action, the state was asked for already
};

}  // namespace sv
