#include "X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>

#include <cstdlib>
#include <cstring>

#include "X11Replies.h"

namespace sv {

namespace {

// Errors never end the process; the requests whose failure matters read it from their reply.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Interned together when the connection opens, in one round trip.
constexpr const char* kKnownAtoms[] = {
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "WM_STATE",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
};

}  // namespace

std::shared_ptr<X11Connection> X11Connection::Open() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    return std::shared_ptr<X11Connection>(
        new X11Connection(nullptr, Error{"no X display: DISPLAY is not set"}));
  }
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    return std::shared_ptr<X11Connection>(
        new X11Connection(nullptr, Error{std::string("cannot open the X display ") + name}));
  }
  return std::shared_ptr<X11Connection>(new X11Connection(display, {}));
}

X11Connection::X11Connection(Display* display, Result<void> status)
    : display_(display), status_(std::move(status)) {
  if (display_ == nullptr) return;
  previousErrorHandler_ = XSetErrorHandler(IgnoreError);
  xcb_ = XGetXCBConnection(display_);
  root_ = DefaultRootWindow(display_);
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const char* atom : kKnownAtoms) {
    cookies.push_back(
        xcb_intern_atom(xcb_, 0, static_cast<std::uint16_t>(std::strlen(atom)), atom));
  }
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    if (auto reply = Take(xcb_intern_atom_reply, xcb_, cookies[i])) {
      atoms_.emplace(kKnownAtoms[i], reply->atom);
    }
  }
  WatchRoot();
  eventWatch_ =
      std::make_unique<DescriptorWatch>(ConnectionNumber(display_), [this] { DrainEvents(); });
}

X11Connection::~X11Connection() {
  if (display_ == nullptr) return;
  eventWatch_.reset();
  XCloseDisplay(display_);
  XSetErrorHandler(previousErrorHandler_);
}

Atom X11Connection::Intern(const char* name) {
  if (display_ == nullptr) return None;
  if (auto known = atoms_.find(name); known != atoms_.end()) return known->second;
  const Atom atom = XInternAtom(display_, name, False);
  atoms_.emplace(name, atom);
  return atom;
}

void X11Connection::WatchRoot() {
  // Selected before any root property is read, so that no later change goes unseen.
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(xcb_, root_, XCB_CW_EVENT_MASK, &mask);
  // A client that uses the keyboard extension, as Xlib does from the start, is told of keysym
  // changes only when it asks to be.
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(display_, &opcode, &xkbEvent_, &error, &major, &minor)) {
    XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbMapNotify, XkbKeySymsMask, XkbKeySymsMask);
  } else {
    xkbEvent_ = -1;
  }
}

void X11Connection::DrainEvents() {
  if (display_ == nullptr) return;
  // Reads what the socket holds without waiting; events read earlier, while a reply was
  // awaited, are already queued.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    Handle(event);
  }
}

std::optional<std::uint32_t> X11Connection::Sync() {
  if (display_ == nullptr) return std::nullopt;
  const auto focus = Take(xcb_get_input_focus_reply, xcb_, xcb_get_input_focus(xcb_));
  DrainEvents();
  if (!focus) return std::nullopt;
  return focus->focus;
}

void X11Connection::SetEventReceiver(std::function<void(const XEvent&)> receiver) {
  eventReceiver_ = std::move(receiver);
}

void X11Connection::Handle(const XEvent& event) {
  if (eventReceiver_) eventReceiver_(event);
  if (event.type == xkbEvent_ &&
      reinterpret_cast<const XkbAnyEvent&>(event).xkb_type == XkbMapNotify) {
    XkbMapNotifyEvent map = reinterpret_cast<const XkbMapNotifyEvent&>(event);
    XkbRefreshKeyboardMapping(&map);
    keymap_.reset();
    return;
  }
  switch (event.type) {
    case MappingNotify: {
      XMappingEvent mapping = event.xmapping;
      XRefreshKeyboardMapping(&mapping);
      if (mapping.request != MappingPointer) keymap_.reset();
      break;
    }
    case PropertyNotify:
      if (event.xproperty.window != root_) break;
      rootLists_.erase(event.xproperty.atom);
      if (event.xproperty.atom == Intern("_NET_SUPPORTING_WM_CHECK")) windowManager_.reset();
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == windowManagerCheck_) windowManager_.reset();
      break;
    default:
      break;
  }
}

bool X11Connection::HasWindowManager() {
  if (display_ == nullptr) return false;
  DrainEvents();
  if (windowManager_) return *windowManager_;
  const Atom check = Intern("_NET_SUPPORTING_WM_CHECK");
  const auto fromRoot = TakeProperty(xcb_, AskProperty(xcb_, root_, check, XA_WINDOW));
  const Window candidate = fromRoot && fromRoot->items.size() == 1 ? fromRoot->items.front() : None;
  bool alive = false;
  if (candidate != None) {
    // Watched before it is read, so that its end after the read is seen.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(xcb_, static_cast<xcb_window_t>(candidate), XCB_CW_EVENT_MASK,
                                 &mask);
    const auto named = TakeProperty(
        xcb_, AskProperty(xcb_, static_cast<xcb_window_t>(candidate), check, XA_WINDOW));
    // A window manager that has gone leaves a stale property behind.
    alive = named && named->items.size() == 1 && named->items.front() == candidate;
  }
  windowManagerCheck_ = alive ? candidate : None;
  windowManager_ = alive;
  return alive;
}

std::vector<std::uint32_t> X11Connection::RootWindowList(const char* property) {
  if (display_ == nullptr) return {};
  DrainEvents();
  const Atom atom = Intern(property);
  if (auto kept = rootLists_.find(atom); kept != rootLists_.end()) return kept->second;
  auto value = TakeProperty(xcb_, AskProperty(xcb_, root_, atom, XA_WINDOW));
  return rootLists_[atom] = value ? std::move(value->items) : std::vector<std::uint32_t>{};
}

X11Keymap& X11Connection::Keymap() {
  DrainEvents();
  if (!keymap_) keymap_ = std::make_unique<X11Keymap>(display_);
  return *keymap_;
}

}  // namespace sv
