#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "WindowSystem.h"
#include "X11Connection.h"

namespace sv {

// Top-level client windows through the EWMH properties a window manager keeps, or the root's
// children when no window manager runs. The facts of many windows are asked for at once, and
// read in one round trip.
//
// The facts of the windows the window manager lists are kept, each window watched through its
// own property and structure events, and read again only once they change. Reading the list
// takes one round trip first, so that a search sees every change made before it.
class X11WindowSystem final : public WindowSystem {
 public:
  explicit X11WindowSystem(std::shared_ptr<X11Connection> connection);
  ~X11WindowSystem() override;
  X11WindowSystem(const X11WindowSystem&) = delete;
  X11WindowSystem& operator=(const X11WindowSystem&) = delete;

  std::vector<WindowId> TopLevelWindows() override;
  std::optional<WindowFacts> Describe(WindowId window) override;
  std::vector<std::optional<WindowFacts>> DescribeAll(std::span<const WindowId> windows) override;
  WindowId FindByTitle(std::string_view title) override;
  std::optional<bool> IsMinimised(WindowId window) override;
  void Restore(WindowId window) override;
  // With a window manager: an _NET_ACTIVE_WINDOW request (as a pager, source indication 2) and
  // a raise; without one: map, raise and focus.
  void Activate(WindowId window) override;
  // One round trip while the focus and the active window stay as they were.
  bool HasFocus(WindowId window) override;
  // Looks every few milliseconds.
  bool WaitForFocus(WindowId window, std::chrono::milliseconds limit) override;
  // Inside an action, one round trip serves the listing and the focus.
  void BeginAction() override;
  void EndAction() override;

 private:
  struct TitleRequest;
  TitleRequest AskTitle(std::uint32_t window);
  // Nothing when the window is gone.
  std::optional<std::string> TakeTitle(const TitleRequest& request);
  bool FocusIsInside(std::uint32_t window, std::uint32_t focus);
  // Watches the windows listed from now on and forgets those no longer listed.
  void Watch(const std::vector<std::uint32_t>& listed);
  void Handle(const XEvent& event);
  // The round trip before a listing, unless the current action has had one.
  void SyncForListing();

  std::shared_ptr<X11Connection> x_;
  // The watched windows, with their facts once read and until they change.
  std::map<std::uint32_t, std::optional<WindowFacts>> kept_;
  int actionDepth_ = 0;
  // The current action's round trip, once made (never outside an action): the input focus it
  // told, if it did.
  std::optional<std::optional<std::uint32_t>> actionSync_;
};

}  // namespace sv
