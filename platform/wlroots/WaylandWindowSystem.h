#pragma once

#include <map>
#include <memory>

#include "WaylandConnection.h"
#include "WindowSystem.h"

struct zwlr_foreign_toplevel_handle_v1;

namespace sv {

struct ToplevelEvents;

// Toplevel windows as the compositor lists them to taskbars (the foreign toplevel protocol). A
// window's class is its app_id (for XWayland windows, the class of WM_CLASS), its parent its
// parent toplevel. Every listed toplevel is mapped, so each counts as visible. The protocol says
// nothing of stacking: windows are ordered by when they were last activated, most recent first,
// then those never activated, newest first. A WindowId is given once per toplevel and stays the
// same for its life. The focus is the compositor's "activated" state, which it sets when it gives
// the window the keyboard focus.
class WaylandWindowSystem final : public WindowSystem {
 public:
  explicit WaylandWindowSystem(std::shared_ptr<WaylandConnection> connection);
  ~WaylandWindowSystem() override;

  std::vector<WindowId> TopLevelWindows() override;
  std::optional<WindowFacts> Describe(WindowId window) override;
  WindowId FindByTitle(std::string_view title) override;
  std::optional<bool> IsMinimised(WindowId window) override;
  void Restore(WindowId window) override;
  // Asks the compositor to activate the window for the seat (unminimised first).
  void Activate(WindowId window) override;
  bool HasFocus(WindowId window) override;
  // Waits on the compositor's events, not by polling.
  bool WaitForFocus(WindowId window, std::chrono::milliseconds limit) override;

  struct Toplevel;

  friend struct ToplevelEvents;

 private:
  Toplevel* Find(WindowId window);

  std::shared_ptr<WaylandConnection> wayland_;
  std::map<WindowId, std::unique_ptr<Toplevel>> toplevels_;
  WindowId nextId_ = 1;
  std::uint64_t activations_ = 0;
};

}  // namespace sv
