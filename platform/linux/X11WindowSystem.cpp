#include "X11WindowSystem.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <thread>

namespace sv {

namespace {

constexpr long kIconicState = 3;
constexpr long kNormalState = 1;
constexpr long kPagerSource = 2;
constexpr auto kFocusPoll = std::chrono::milliseconds(5);

// One window property as raw items; empty when the window has none or no longer exists.
struct Property {
  Atom type = None;
  int format = 0;
  std::vector<unsigned char> bytes;
  std::vector<unsigned long> items;  // for format 32: longs, as Xlib returns them
};

Property ReadProperty(Display* display, Window window, Atom name, Atom type) {
  Property property;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 1 << 16, False, type, &property.type,
                         &property.format, &count, &after, &data) != Success) {
    return {};
  }
  if (data != nullptr) {
    if (property.format == 32) {
      auto* longs = reinterpret_cast<unsigned long*>(data);
      property.items.assign(longs, longs + count);
    } else if (property.format == 8) {
      property.bytes.assign(data, data + count);
    }
    XFree(data);
  }
  return property;
}

std::string Latin1ToUtf8(const std::vector<unsigned char>& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace

std::vector<WindowId> X11WindowSystem::TopLevelWindows() {
  Display* display = x_->display();
  if (display == nullptr) return {};
  std::vector<WindowId> windows;
  if (x_->HasWindowManager()) {
    const Property stacking =
        ReadProperty(display, x_->root(), x_->Intern("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    windows.assign(stacking.items.rbegin(), stacking.items.rend());
    return windows;
  }
  X11Connection::ErrorTrap trap(*x_);
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, x_->root(), &root, &parent, &children, &count) == 0) return {};
  for (unsigned int i = count; i-- > 0;) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
        !attributes.override_redirect && attributes.c_class == InputOutput) {
      windows.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return windows;
}

std::optional<long> X11WindowSystem::WmState(Window window) {
  const Atom wmState = x_->Intern("WM_STATE");
  const Property state = ReadProperty(x_->display(), window, wmState, wmState);
  if (state.items.empty()) return std::nullopt;
  return static_cast<long>(state.items.front());
}

bool X11WindowSystem::HasState(Window window, const char* name) {
  const Property states = ReadProperty(x_->display(), window, x_->Intern("_NET_WM_STATE"), XA_ATOM);
  const Atom wanted = x_->Intern(name);
  return std::find(states.items.begin(), states.items.end(), wanted) != states.items.end();
}

std::string X11WindowSystem::Title(Window window) {
  Display* display = x_->display();
  const Property netName =
      ReadProperty(display, window, x_->Intern("_NET_WM_NAME"), x_->Intern("UTF8_STRING"));
  if (!netName.bytes.empty()) return std::string(netName.bytes.begin(), netName.bytes.end());
  const Property name = ReadProperty(display, window, XA_WM_NAME, AnyPropertyType);
  return name.type == XA_STRING ? Latin1ToUtf8(name.bytes)
                                : std::string(name.bytes.begin(), name.bytes.end());
}

std::optional<WindowFacts> X11WindowSystem::Describe(WindowId id) {
  Display* display = x_->display();
  if (display == nullptr || id == 0) return std::nullopt;
  const auto window = static_cast<Window>(id);
  X11Connection::ErrorTrap trap(*x_);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;

  WindowFacts facts;
  Window owner = None;
  facts.hasParent = XGetTransientForHint(display, window, &owner) != 0 && owner != None;
  const auto state = WmState(window);
  facts.visible = attributes.map_state == IsViewable ||
                  (state && (*state == kNormalState || *state == kIconicState));
  facts.enabled = true;

  facts.title = Title(window);

  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) != 0) {
    if (hint.res_class) facts.className = hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  if (!trap.Passed()) return std::nullopt;  // gone while being read
  return facts;
}

WindowId X11WindowSystem::FindByTitle(std::string_view title) {
  // Asked on every tick: read the titles alone. A window that is gone has none.
  for (WindowId window : TopLevelWindows()) {
    if (Title(static_cast<Window>(window)) == title) return window;
  }
  return 0;
}

std::optional<bool> X11WindowSystem::IsMinimised(WindowId id) {
  Display* display = x_->display();
  if (display == nullptr || id == 0) return std::nullopt;
  const auto window = static_cast<Window>(id);
  X11Connection::ErrorTrap trap(*x_);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  const bool minimised =
      WmState(window) == kIconicState || HasState(window, "_NET_WM_STATE_HIDDEN");
  if (!trap.Passed()) return std::nullopt;
  return minimised;
}

void X11WindowSystem::Restore(WindowId id) {
  Display* display = x_->display();
  if (display == nullptr || id == 0) return;
  // Mapping an iconic window asks its window manager for the normal state.
  X11Connection::ErrorTrap trap(*x_);
  XMapWindow(display, static_cast<Window>(id));
  (void)trap.Passed();
}

void X11WindowSystem::Activate(WindowId id) {
  Display* display = x_->display();
  if (display == nullptr || id == 0) return;
  const auto window = static_cast<Window>(id);
  const bool managed = x_->HasWindowManager();
  X11Connection::ErrorTrap trap(*x_);
  if (managed) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x_->Intern("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = kPagerSource;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, x_->root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XRaiseWindow(display, window);
  } else {
    XMapRaised(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
  }
  (void)trap.Passed();
}

bool X11WindowSystem::FocusIsInside(Window window) {
  Display* display = x_->display();
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // Toolkits may give the focus to a window inside their top-level one.
  while (focus != None && focus != PointerRoot && focus != x_->root()) {
    if (focus == window) return true;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, focus, &root, &parent, &children, &count) == 0) return false;
    if (children) XFree(children);
    focus = parent;
  }
  return false;
}

bool X11WindowSystem::HasFocus(WindowId id) {
  Display* display = x_->display();
  if (display == nullptr || id == 0) return false;
  const auto window = static_cast<Window>(id);
  const bool managed = x_->HasWindowManager();
  X11Connection::ErrorTrap trap(*x_);
  if (managed) {
    const Property active =
        ReadProperty(display, x_->root(), x_->Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    if (active.items.empty() || active.items.front() != window) return false;
  }
  const bool inside = FocusIsInside(window);
  return trap.Passed() && inside;
}

bool X11WindowSystem::WaitForFocus(WindowId window, std::chrono::milliseconds limit) {
  if (x_->display() == nullptr) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (HasFocus(window)) return true;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kFocusPoll));
  }
}

}  // namespace sv
