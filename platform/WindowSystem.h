#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// A top-level window; 0 is no window.
using WindowId = std::uint64_t;

struct WindowFacts {
  bool hasParent = false;  // transient for another window
  bool visible = false;    // mapped, or minimised by the window manager
  bool enabled = true;
  std::string title;
  std::string className;  // the class part of WM_CLASS
};

// The desktop's top-level windows.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Top-level client windows, top of the stacking order first.
  virtual std::vector<WindowId> TopLevelWindows() = 0;

  // Nothing when the window no longer exists.
  virtual std::optional<WindowFacts> Describe(WindowId window) = 0;

  // Describe for each window, in order. Backends that can ask about all of them at once do.
  virtual std::vector<std::optional<WindowFacts>> DescribeAll(std::span<const WindowId> windows) {
    std::vector<std::optional<WindowFacts>> facts;
    facts.reserve(windows.size());
    for (WindowId window : windows) facts.push_back(Describe(window));
    return facts;
  }

  // The first top-level window whose title is exactly `title`, or 0.
  virtual WindowId FindByTitle(std::string_view title) = 0;

  // Whether the window is minimised; nothing when its placement cannot be read.
  virtual std::optional<bool> IsMinimised(WindowId window) = 0;

  // Shows a minimised window again in its normal placement.
  virtual void Restore(WindowId window) = 0;

  // Asks for the window to become the active one, raised and with the input focus. A window
  // manager carries this out some time later; until then key strokes still reach the window that
  // had the focus before (see WaitForFocus).
  virtual void Activate(WindowId window) = 0;

  // Whether the window has the input focus, itself or through a window inside it, and, under a
  // window manager, is the active window (_NET_ACTIVE_WINDOW).
  virtual bool HasFocus(WindowId window) = 0;

  // Waits until HasFocus(window), at most `limit`; true when the focus came in time. Blocks the
  // calling thread meanwhile, so the limit must stay short.
  virtual bool WaitForFocus(WindowId window, std::chrono::milliseconds limit) = 0;

  // One action on the desktop (see WindowAction). Backends that ask a server round trips do
  // fewer inside one; the others need not know.
  virtual void BeginAction() {}
  virtual void EndAction() {}
};

// For as long as it lives, the queries belong to one action: the first of them brings every
// change the desktop made before it, and the later ones need no round trip of their own to be as
// current. Activating or restoring a window ends that: the next query asks afresh.
class WindowAction {
 public:
  explicit WindowAction(WindowSystem& windows) : windows_(windows) { windows_.BeginAction(); }
  ~WindowAction() { windows_.EndAction(); }
  WindowAction(const WindowAction&) = delete;
  WindowAction& operator=(const WindowAction&) = delete;

 private:
  WindowSystem& windows_;
};

}  // namespace sv
