/*
 * Windows live in a map by id, beside a top-first stacking vector that TopLevelWindows and
 * FindByTitle read and activation reorders. Activate only queues a request sorted by due time.
 * Advance, Settle and WaitForFocus move the clock and carry out due requests in order: each raises
 * its window and, if the window takes focus, makes it active. ProgramStarted opens copies of the
 * windows registered for a path.
 */
#include "SimWindows.h"

#include <algorithm>

namespace sv {

WindowId SimWindows::Open(SimWindow window) {
  // The counter starts high and only grows, so 0 stays free to mean no window.
  const WindowId id = nextId_++;
  windows_[id] = std::move(window);
  // A new window goes on top but does not become active; only a carried-out activation gives
  // focus.
  stacking_.insert(stacking_.begin(), id);
  return id;
}

void SimWindows::Close(WindowId window) {
  windows_.erase(window);
  std::erase(stacking_, window);
  // A pending activation of the closed window is skipped later, in CarryOut.
  if (active_ == window) active_ = 0;
}

SimWindow& SimWindows::At(WindowId window) { return windows_.at(window); }

void SimWindows::OpensWhenStarted(const std::string& path, SimWindow window) {
  openOnStart_.emplace(path, std::move(window));
}

void SimWindows::ProgramStarted(const std::string& path) {
  auto [first, last] = openOnStart_.equal_range(path);
  // Every window registered for the path opens in registration order, so the last one ends on top.
  for (auto it = first; it != last; ++it) Open(it->second);
}

std::vector<WindowId> SimWindows::TopLevelWindows() { return stacking_; }

std::optional<WindowFacts> SimWindows::Describe(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return std::nullopt;
  const SimWindow& w = it->second;
  return WindowFacts{w.hasParent, w.visible, w.enabled, w.title, w.className};
}

WindowId SimWindows::FindByTitle(std::string_view title) {
  for (WindowId id : stacking_) {
    // The topmost window with that title wins.
    if (windows_.at(id).title == title) return id;
  }
  return 0;
}

std::optional<bool> SimWindows::IsMinimised(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.placementReadable) return std::nullopt;
  return it->second.minimised;
}

void SimWindows::Restore(WindowId window) {
  restored.push_back(window);
  // The request is logged even for an unknown window.
  if (auto it = windows_.find(window); it != windows_.end()) it->second.minimised = false;
}

void SimWindows::Activate(WindowId window) {
  activated.push_back(window);
  const Millis due = now_ + activationDelay;
  // upper_bound puts the request after those due at the same time, so equal-time activations run
  // in the order asked. For example, two Activate calls at time 0 are both due at 30, and the
  // second ends on top.
  auto later = std::upper_bound(pending_.begin(), pending_.end(), due,
                                [](Millis t, const PendingActivation& p) { return t < p.due; });
  pending_.insert(later, {window, due});
}

void SimWindows::CarryOut(WindowId window) {
  auto it = windows_.find(window);
  // Requests for windows closed meanwhile are dropped.
  if (it == windows_.end()) return;
  std::erase(stacking_, window);
  stacking_.insert(stacking_.begin(), window);
  // A window that does not take focus is raised, but the previous active window keeps the focus.
  if (it->second.takesFocus) active_ = window;
}

void SimWindows::Advance(Millis time) {
  now_ += time;
  while (!pending_.empty() && pending_.front().due <= now_) {
    const WindowId window = pending_.front().window;
    pending_.erase(pending_.begin());
    CarryOut(window);
  }
}

void SimWindows::Settle() {
  // The last pending request is due latest, so advancing to it carries out every one.
  if (!pending_.empty()) Advance(pending_.back().due - now_);
}

bool SimWindows::HasFocus(WindowId window) { return window != 0 && active_ == window; }

bool SimWindows::WaitForFocus(WindowId window, Millis limit) {
  const Millis deadline = now_ + limit;
  while (!HasFocus(window) && now_ < deadline) {
    // Steps to the next due activation or to the deadline, whichever comes first. For example,
    // with a limit of 100 and activations due at 30 and 60, it checks focus at 30, then 60, then
    // 100.
    const Millis next = pending_.empty() ? deadline : std::min(pending_.front().due, deadline);
    Advance(next - now_);
  }
  return HasFocus(window);
}

}  // namespace sv
