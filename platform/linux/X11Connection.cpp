#include "X11Connection.h"

#include <X11/Xatom.h>

#include <cstdlib>

namespace sv {

namespace {

int trappedErrors = 0;

int CountError(Display*, XErrorEvent*) {
  ++trappedErrors;
  return 0;
}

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
  if (display_ != nullptr) previousErrorHandler_ = XSetErrorHandler(CountError);
}

X11Connection::~X11Connection() {
  if (display_ == nullptr) return;
  XCloseDisplay(display_);
  XSetErrorHandler(previousErrorHandler_);
}

Window X11Connection::root() const { return display_ ? DefaultRootWindow(display_) : None; }

Atom X11Connection::Intern(const char* name) const {
  return display_ ? XInternAtom(display_, name, False) : None;
}

bool X11Connection::HasWindowManager() const {
  if (display_ == nullptr) return false;
  const Atom check = Intern("_NET_SUPPORTING_WM_CHECK");
  auto supportingWindow = [&](Window window) -> Window {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(display_, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1) {
      found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return found;
  };
  ErrorTrap trap(*this);
  const Window wm = supportingWindow(root());
  // A window manager that has gone leaves a stale property behind.
  return wm != None && supportingWindow(wm) == wm && trap.Passed();
}

void X11Connection::DrainEvents() {
  if (display_ == nullptr) return;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      ++keymapGeneration_;
    }
  }
}

std::uint64_t X11Connection::KeymapGeneration() {
  DrainEvents();
  return keymapGeneration_;
}

X11Connection::ErrorTrap::ErrorTrap(const X11Connection& connection)
    : display_(connection.display()) {
  if (display_ == nullptr) return;
  XSync(display_, False);
  trappedErrors = 0;
}

bool X11Connection::ErrorTrap::Passed() {
  if (display_ == nullptr) return false;
  XSync(display_, False);
  return trappedErrors == 0;
}

}  // namespace sv
