#pragma once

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
};

// A desktop of top-level windows in stacking order. Activating a window raises it and makes it
// the active one; every restore and activation is logged.
class SimWindows final : public WindowSystem {
 public:
  // Opens a window on top of the others; returns its id (never 0).
  WindowId Open(SimWindow window);
  void Close(WindowId window);
  // The window's state, to inspect or change; the window must exist.
  SimWindow& At(WindowId window);
  WindowId Active() const { return active_; }

  // The window that the program at `path` opens when it is started (see ProgramStarted).
  void OpensWhenStarted(const std::string& path, SimWindow window);
  // Called when a process starts: opens the windows registered for its path.
  void ProgramStarted(const std::string& path);

  std::vector<WindowId> TopLevelWindows() override;
  std::optional<WindowFacts> Describe(WindowId window) override;
  WindowId FindByTitle(std::string_view title) override;
  std::optional<bool> IsMinimised(WindowId window) override;
  void Restore(WindowId window) override;
  void Activate(WindowId window) override;

  std::vector<WindowId> restored;
  std::vector<WindowId> activated;

 private:
  std::map<WindowId, SimWindow> windows_;
  std::vector<WindowId> stacking_;  // top first
  std::multimap<std::string, SimWindow> openOnStart_;
  WindowId nextId_ = 0x400001;
  WindowId active_ = 0;
};

}  // namespace sv
