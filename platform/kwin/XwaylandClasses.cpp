/*
 * Reads the class part of an X window's WM_CLASS from XWayland over xcb. Each answer, including a
 * missing class, is cached per window until Prune drops it. The connection is opened on first use
 * and opened again after it fails.
 */
#include "XwaylandClasses.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace sv {

XwaylandClasses::~XwaylandClasses() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

// Connects when a window is first asked about, as KWin may start XWayland only when an X
// program comes, and again after XWayland restarted.
xcb_connection_t* XwaylandClasses::Connection() {
  // A connection in error, for example after XWayland went away, is dropped so that a new one is
  // tried.
  if (connection_ != nullptr && xcb_connection_has_error(connection_) != 0) {
    xcb_disconnect(connection_);
    connection_ = nullptr;
  }
  if (connection_ == nullptr && std::getenv("DISPLAY") != nullptr) {
    // xcb_connect returns a connection object even on failure, which must still be disconnected.
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
      xcb_disconnect(connection_);
      connection_ = nullptr;
    }
  }
  return connection_;
}

std::optional<std::string> XwaylandClasses::ClassOf(std::uint32_t window) {
  // A cached missing class is also returned, so that window is not asked about again.
  if (const auto found = known_.find(window); found != known_.end()) return found->second;
  xcb_connection_t* connection = Connection();
  // Nothing is cached here, so a later call tries again.
  if (connection == nullptr) return std::nullopt;
  // The length is counted in 32-bit units, so at most 1024 bytes of the STRING value are read.
  const auto cookie =
      xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
  // Waits for the reply; an X error gives a null reply and no class.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  std::optional<std::string> found;
  if (reply != nullptr) {
    // "instance\0class\0"
    const char* value = static_cast<const char*>(xcb_get_property_value(reply));
    const std::string text(value, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    const std::size_t end = text.find('\0');
    // Needs text after the first NUL: for "xterm\0XTerm\0" end is 5, and the class is read up to
    // the next NUL, giving "XTerm".
    if (end != std::string::npos && end + 1 < text.size()) {
      found = std::string(text.c_str() + end + 1);
    }
    // xcb allocates the reply with malloc, so it is released with free.
    std::free(reply);
  }
  known_.emplace(window, found);
  return found;
}

}  // namespace sv
