#include "SimWindows.h"

#include <algorithm>

namespace sv {

WindowId SimWindows::Open(SimWindow window) {
  const WindowId id = nextId_++;
  windows_[id] = std::move(window);
  stacking_.insert(stacking_.begin(), id);
  return id;
}

void SimWindows::Close(WindowId window) {
  windows_.erase(window);
  std::erase(stacking_, window);
  if (active_ == window) active_ = 0;
}

SimWindow& SimWindows::At(WindowId window) { return windows_.at(window); }

void SimWindows::OpensWhenStarted(const std::string& path, SimWindow window) {
  openOnStart_.emplace(path, std::move(window));
}

void SimWindows::ProgramStarted(const std::string& path) {
  auto [first, last] = openOnStart_.equal_range(path);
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
  if (auto it = windows_.find(window); it != windows_.end()) it->second.minimised = false;
}

void SimWindows::Activate(WindowId window) {
  activated.push_back(window);
  if (!windows_.contains(window)) return;
  std::erase(stacking_, window);
  stacking_.insert(stacking_.begin(), window);
  active_ = window;
}

}  // namespace sv
