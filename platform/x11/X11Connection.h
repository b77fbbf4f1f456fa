#pragma once

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DescriptorWatch.h"
#include "Result.h"
#include "X11Keymap.h"

namespace sv {

// The one X display connection the X11 services share. Without a display every service is
// inert: it sends nothing and answers empty.
//
// What does not change from one action to the next is kept here and refreshed by the server's
// events: interned atoms, the keyboard mapping (MappingNotify) and the root window properties
// that were asked for (PropertyNotify on the root), among them the window manager's check
// window (whose end is watched too, as a window manager that quits leaves its root property
// behind). Events are read when an action begins, so that it sees every change the server
// reported before it, and, while a Qt application runs, whenever they arrive, so that they
// never pile up between actions.
class X11Connection {
 public:
  // Connects to $DISPLAY; on failure the connection is inert and `status()` says why.
  static std::shared_ptr<X11Connection> Open();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return display_; }
  xcb_connection_t* xcb() const { return xcb_; }
  const Result<void>& status() const { return status_; }
  Window root() const { return root_; }
  Atom Intern(const char* name);

  // Handles the events that arrived: keeps the kept state current, drops the rest.
  void DrainEvents();

  // One round trip, then DrainEvents: every change the server made before it has been seen. The
  // round trip asks for the input focus, which it gives; nothing when the server did not answer.
  std::optional<std::uint32_t> Sync();

  // Also given every event handled, for state kept elsewhere (one receiver at a time; an empty
  // function stops it).
  void SetEventReceiver(std::function<void(const XEvent&)> receiver);

  // Whether an EWMH window manager runs (the root's _NET_SUPPORTING_WM_CHECK names a live
  // window that names itself back).
  bool HasWindowManager();

  // The window list a root property holds (e.g. _NET_CLIENT_LIST_STACKING); empty when unset.
  std::vector<std::uint32_t> RootWindowList(const char* property);

  // The server's keyboard mapping as this connection last saw or changed it.
  X11Keymap& Keymap();

 private:
  X11Connection(Display* display, Result<void> status);
  void WatchRoot();
  void Handle(const XEvent& event);

  Display* display_;
  xcb_connection_t* xcb_ = nullptr;
  Result<void> status_;
  Window root_ = None;
  int xkbEvent_ = -1;  // the keyboard extension's event type
  int (*previousErrorHandler_)(Display*, XErrorEvent*) = nullptr;
  std::map<std::string, Atom, std::less<>> atoms_;
  std::map<Atom, std::vector<std::uint32_t>> rootLists_;  // only the current ones
  std::optional<bool> windowManager_;
  Window windowManagerCheck_ = None;
  std::unique_ptr<X11Keymap> keymap_;
  std::function<void(const XEvent&)> eventReceiver_;
  std::unique_ptr<DescriptorWatch> eventWatch_;
};

}  // namespace sv
