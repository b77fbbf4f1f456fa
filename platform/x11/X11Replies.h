#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace sv {

// Requests are sent as xcb cookies and their replies read afterwards, so that the replies of many
// requests cost one round trip. A reply that is an error (the window is gone) reads as nothing;
// such errors never reach Xlib's error handler.

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeReply>;

// One window property as raw items; empty when the window does not have it (as the type asked).
struct X11Property {
  xcb_atom_t type = XCB_NONE;
  std::vector<unsigned char> bytes;  // format 8
  std::vector<std::uint32_t> items;  // format 32
};

xcb_get_property_cookie_t AskProperty(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t name, xcb_atom_t type);
// Nothing when the window does not exist.
std::optional<X11Property> TakeProperty(xcb_connection_t* connection,
                                        xcb_get_property_cookie_t cookie);

template <typename Reply, typename Cookie>
XcbReply<Reply> Take(Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                     xcb_connection_t* connection, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  XcbReply<Reply> reply(read(connection, cookie, &error));
  std::free(error);
  return reply;
}

}  // namespace sv
