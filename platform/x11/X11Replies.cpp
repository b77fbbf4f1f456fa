#include "X11Replies.h"

namespace sv {

namespace {

// As much of a property as any window's title or list can hold, in 32-bit units.
constexpr std::uint32_t kPropertyLength = 1 << 16;

}  // namespace

xcb_get_property_cookie_t AskProperty(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t name, xcb_atom_t type) {
  return xcb_get_property(connection, 0, window, name, type, 0, kPropertyLength);
}

std::optional<X11Property> TakeProperty(xcb_connection_t* connection,
                                        xcb_get_property_cookie_t cookie) {
  const auto reply = Take(xcb_get_property_reply, connection, cookie);
  if (!reply) return std::nullopt;
  X11Property property;
  property.type = reply->type;
  const auto* data = static_cast<const unsigned char*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  if (reply->format == 8) {
    property.bytes.assign(data, data + length);
  } else if (reply->format == 32) {
    const auto* items = reinterpret_cast<const std::uint32_t*>(data);
    property.items.assign(items, items + length / 4);
  }
  return property;
}

}  // namespace sv
