#include "GnomeWindowSystem.h"

#include <QThread>
#include <algorithm>

namespace sv {

namespace {

// How often the focus is asked for while waiting on it: the Shell sends no word of it.
constexpr std::chrono::milliseconds kFocusPoll{5};

}  // namespace

GnomeWindowSystem::GnomeWindowSystem(std::shared_ptr<ShellExtension> shell,
                                     std::unique_ptr<WindowSystem> xwayland)
    : shell_(std::move(shell)), xwayland_(std::move(xwayland)) {}

const std::vector<ShellWindow>& GnomeWindowSystem::Windows() {
  if (!listed_ || actionDepth_ == 0) {
    auto windows = shell_->Windows();
    listed_ = windows ? std::move(*windows) : std::vector<ShellWindow>{};
  }
  return *listed_;
}

const ShellWindow* GnomeWindowSystem::Find(WindowId window) {
  const auto& windows = Windows();
  const auto found = std::find_if(windows.begin(), windows.end(),
                                  [window](const ShellWindow& w) { return w.id == window; });
  return found != windows.end() ? &*found : nullptr;
}

std::vector<WindowId> GnomeWindowSystem::TopLevelWindows() {
  if (!Native()) return xwayland_->TopLevelWindows();
  std::vector<WindowId> ids;
  for (const ShellWindow& window : Windows()) ids.push_back(window.id);
  return ids;
}

std::optional<WindowFacts> GnomeWindowSystem::Describe(WindowId window) {
  if (!Native()) return xwayland_->Describe(window);
  const ShellWindow* found = Find(window);
  if (found == nullptr) return std::nullopt;
  WindowFacts facts;
  facts.hasParent = found->transient;
  facts.visible = true;  // the Shell lists only windows that are shown or minimised
  facts.title = found->title;
  facts.className = found->className;
  return facts;
}

WindowId GnomeWindowSystem::FindByTitle(std::string_view title) {
  if (!Native()) return xwayland_->FindByTitle(title);
  for (const ShellWindow& window : Windows()) {
    if (window.title == title) return window.id;
  }
  return 0;
}

std::optional<bool> GnomeWindowSystem::IsMinimised(WindowId window) {
  if (!Native()) return xwayland_->IsMinimised(window);
  const ShellWindow* found = Find(window);
  if (found == nullptr) return std::nullopt;
  return found->minimised;
}

void GnomeWindowSystem::Restore(WindowId window) {
  if (!Native()) return xwayland_->Restore(window);
  (void)shell_->SetMinimised(window, false);  // a window gone needs no restoring
  listed_.reset();
}

void GnomeWindowSystem::Activate(WindowId window) {
  if (!Native()) return xwayland_->Activate(window);
  (void)shell_->Activate(window);  // a window gone cannot be activated
  listed_.reset();
}

bool GnomeWindowSystem::HasFocus(WindowId window) {
  if (!Native()) return xwayland_->HasFocus(window);
  const ShellWindow* found = Find(window);
  return found != nullptr && found->focused;
}

bool GnomeWindowSystem::WaitForFocus(WindowId window, std::chrono::milliseconds limit) {
  if (!Native()) return xwayland_->WaitForFocus(window, limit);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    listed_.reset();
    if (HasFocus(window)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QThread::msleep(static_cast<unsigned long>(kFocusPoll.count()));
  }
}

void GnomeWindowSystem::BeginAction() {
  if (actionDepth_++ == 0) listed_.reset();
  xwayland_->BeginAction();
}

void GnomeWindowSystem::EndAction() {
  xwayland_->EndAction();
  if (--actionDepth_ == 0) listed_.reset();
}

}  // namespace sv
