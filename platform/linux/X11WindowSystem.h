#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "WindowSystem.h"
#include "X11Connection.h"

namespace sv {

// Top-level client windows through the EWMH properties a window manager keeps, or the root's
// children when no window manager runs.
class X11WindowSystem final : public WindowSystem {
 public:
  explicit X11WindowSystem(std::shared_ptr<X11Connection> connection) : x_(std::move(connection)) {}

  std::vector<WindowId> TopLevelWindows() override;
  std::optional<WindowFacts> Describe(WindowId window) override;
  WindowId FindByTitle(std::string_view title) override;
  std::optional<bool> IsMinimised(WindowId window) override;
  void Restore(WindowId window) override;
  // With a window manager: an _NET_ACTIVE_WINDOW request (as a pager, source indication 2) and
  // a raise; without one: map, raise and focus.
  void Activate(WindowId window) override;
  bool HasFocus(WindowId window) override;
  // Looks every few milliseconds.
  bool WaitForFocus(WindowId window, std::chrono::milliseconds limit) override;

 private:
  std::string Title(Window window);
  std::optional<long> WmState(Window window);
  bool HasState(Window window, const char* state);
  bool FocusIsInside(Window window);

  std::shared_ptr<X11Connection> x_;
};

}  // namespace sv
