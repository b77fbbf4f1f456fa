#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Result.h"

namespace sv {

// The one X display connection the X11 services share. Without a display every service is
// inert: it sends nothing and answers empty.
class X11Connection {
 public:
  // Connects to $DISPLAY; on failure the connection is inert and `status()` says why.
  static std::shared_ptr<X11Connection> Open();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return display_; }
  const Result<void>& status() const { return status_; }
  Window root() const;
  Atom Intern(const char* name) const;

  // Whether an EWMH window manager runs (the root's _NET_SUPPORTING_WM_CHECK names a live
  // window that names itself back).
  bool HasWindowManager() const;

  // Handles the events the server sends every client (keyboard mapping changes) and drops the
  // rest; this connection selects no other events.
  void DrainEvents();

  // Counts the keyboard mapping changes seen so far (events handled first), so that a copy of
  // the mapping can tell when it is stale.
  std::uint64_t KeymapGeneration();

  // Watches for X protocol errors of the requests made after it was created. (Errors never end
  // the process: while a connection is open they are counted, not reported by Xlib.) Not nested.
  class ErrorTrap {
   public:
    explicit ErrorTrap(const X11Connection& connection);
    // Waits for the server to process everything sent so far; true when none of it failed.
    bool Passed();

   private:
    Display* display_;
  };

 private:
  X11Connection(Display* display, Result<void> status);

  Display* display_;
  Result<void> status_;
  int (*previousErrorHandler_)(Display*, XErrorEvent*) = nullptr;
  std::uint64_t keymapGeneration_ = 0;
};

}  // namespace sv
