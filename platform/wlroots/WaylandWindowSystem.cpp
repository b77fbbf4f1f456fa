#include "WaylandWindowSystem.h"

#include <wayland-client.h>

#include <algorithm>

#include "foreign-toplevel-v1-client.h"

namespace sv {

struct WaylandWindowSystem::Toplevel {
  WaylandWindowSystem* owner = nullptr;
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  WindowId id = 0;
  std::string title;
  std::string appId;
  bool minimised = false;
  bool activated = false;
  bool hasParent = false;
  std::uint64_t lastActivated = 0;  // 0: never
};

namespace {

using Toplevel = WaylandWindowSystem::Toplevel;

void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
  static_cast<Toplevel*>(data)->title = title;
}

void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
  static_cast<Toplevel*>(data)->appId = appId;
}

void OutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void Done(void*, zwlr_foreign_toplevel_handle_v1*) {}

void Parent(void* data, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1* parent) {
  static_cast<Toplevel*>(data)->hasParent = parent != nullptr;
}

}  // namespace

// Named in the class so that it may count activations and forget closed toplevels.
struct ToplevelEvents {
  static void State(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* toplevel = static_cast<Toplevel*>(data);
    bool minimised = false, activated = false;
    const auto* begin = static_cast<const std::uint32_t*>(states->data);
    for (const auto* state = begin; state != begin + states->size / sizeof(std::uint32_t);
         ++state) {
      minimised |= *state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
      activated |= *state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    if (activated && !toplevel->activated) {
      toplevel->lastActivated = ++toplevel->owner->activations_;
    }
    toplevel->minimised = minimised;
    toplevel->activated = activated;
  }

  static void Closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* toplevel = static_cast<Toplevel*>(data);
    WaylandWindowSystem* owner = toplevel->owner;
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    owner->toplevels_.erase(toplevel->id);
  }

  static void Created(void* data, zwlr_foreign_toplevel_manager_v1*,
                      zwlr_foreign_toplevel_handle_v1* handle) {
    static const zwlr_foreign_toplevel_handle_v1_listener listener = {
        Title, AppId, OutputEnter, OutputLeave, State, Done, Closed, Parent};
    auto* owner = static_cast<WaylandWindowSystem*>(data);
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = owner;
    toplevel->handle = handle;
    toplevel->id = owner->nextId_++;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, toplevel.get());
    owner->toplevels_.emplace(toplevel->id, std::move(toplevel));
  }

  static void Finished(void*, zwlr_foreign_toplevel_manager_v1*) {}
};

WaylandWindowSystem::WaylandWindowSystem(std::shared_ptr<WaylandConnection> connection)
    : wayland_(std::move(connection)) {
  if (wayland_->toplevels() == nullptr) return;
  static const zwlr_foreign_toplevel_manager_v1_listener listener = {ToplevelEvents::Created,
                                                                     ToplevelEvents::Finished};
  zwlr_foreign_toplevel_manager_v1_add_listener(wayland_->toplevels(), &listener, this);
  // The toplevels there already, then their titles and states.
  wayland_->Roundtrip();
  wayland_->Roundtrip();
}

WaylandWindowSystem::~WaylandWindowSystem() {
  for (auto& [id, toplevel] : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
  toplevels_.clear();
  wayland_->Flush();
}

WaylandWindowSystem::Toplevel* WaylandWindowSystem::Find(WindowId window) {
  const auto found = toplevels_.find(window);
  return found == toplevels_.end() ? nullptr : found->second.get();
}

std::vector<WindowId> WaylandWindowSystem::TopLevelWindows() {
  wayland_->Dispatch();
  std::vector<const Toplevel*> order;
  for (const auto& [id, toplevel] : toplevels_) order.push_back(toplevel.get());
  std::sort(order.begin(), order.end(), [](const Toplevel* a, const Toplevel* b) {
    if (a->lastActivated != b->lastActivated) return a->lastActivated > b->lastActivated;
    return a->id > b->id;
  });
  std::vector<WindowId> windows;
  for (const Toplevel* toplevel : order) windows.push_back(toplevel->id);
  return windows;
}

std::optional<WindowFacts> WaylandWindowSystem::Describe(WindowId window) {
  wayland_->Dispatch();
  const Toplevel* toplevel = Find(window);
  if (toplevel == nullptr) return std::nullopt;
  WindowFacts facts;
  facts.hasParent = toplevel->hasParent;
  facts.visible = true;
  facts.enabled = true;
  facts.title = toplevel->title;
  facts.className = toplevel->appId;
  return facts;
}

WindowId WaylandWindowSystem::FindByTitle(std::string_view title) {
  for (WindowId window : TopLevelWindows()) {
    if (Find(window)->title == title) return window;
  }
  return 0;
}

std::optional<bool> WaylandWindowSystem::IsMinimised(WindowId window) {
  wayland_->Dispatch();
  const Toplevel* toplevel = Find(window);
  if (toplevel == nullptr) return std::nullopt;
  return toplevel->minimised;
}

void WaylandWindowSystem::Restore(WindowId window) {
  const Toplevel* toplevel = Find(window);
  if (toplevel == nullptr) return;
  zwlr_foreign_toplevel_handle_v1_unset_minimized(toplevel->handle);
  wayland_->Flush();
}

void WaylandWindowSystem::Activate(WindowId window) {
  wayland_->Dispatch();
  const Toplevel* toplevel = Find(window);
  if (toplevel == nullptr || wayland_->seat() == nullptr) return;
  if (toplevel->minimised) zwlr_foreign_toplevel_handle_v1_unset_minimized(toplevel->handle);
  zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, wayland_->seat());
  wayland_->Flush();
}

bool WaylandWindowSystem::HasFocus(WindowId window) {
  wayland_->Dispatch();
  const Toplevel* toplevel = Find(window);
  return toplevel != nullptr && toplevel->activated;
}

bool WaylandWindowSystem::WaitForFocus(WindowId window, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (HasFocus(window)) return true;
    if (wayland_->Broken() || Find(window) == nullptr) return false;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) return false;
    // Wakes on the compositor's next event, which the state change is.
    wayland_->Dispatch(left);
  }
}

}  // namespace sv
