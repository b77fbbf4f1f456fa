#include "WlrootsSession.h"

#include <cstdlib>
#include <string_view>

#include "WaylandConnection.h"
#include "WaylandInputSynth.h"
#include "WaylandKeyboardState.h"
#include "WaylandKeymap.h"
#include "WaylandWindowSystem.h"

namespace sv {

bool InWaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (display != nullptr && *display != '\0') ||
         (type != nullptr && std::string_view(type) == "wayland");
}

WaylandServices OpenWaylandServices(bool withInput) {
  WaylandServices services;
  auto connection = WaylandConnection::Open();
  services.status = connection->status();
  services.missing = connection->missing();
  if (!services.status) return services;
  auto keymap = std::make_shared<const WaylandKeymap>();
  auto held = std::make_shared<HeldKeys>();
  if (withInput) services.input = std::make_unique<WaylandInputSynth>(connection, keymap, held);
  services.windows = std::make_unique<WaylandWindowSystem>(connection);
  services.keyboard = std::make_unique<WaylandKeyboardState>(keymap, held);
  return services;
}

}  // namespace sv
