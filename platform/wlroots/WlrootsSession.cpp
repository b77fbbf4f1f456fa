#include "WlrootsSession.h"

#include "WaylandConnection.h"
#include "WaylandInputSynth.h"
#include "WaylandKeyboardState.h"
#include "WaylandKeymap.h"
#include "WaylandSession.h"
#include "WaylandWindowSystem.h"

namespace sv {

SessionServices OpenWlrootsSession(bool withInput) {
  SessionServices services;
  services.description =
      "Wayland (virtual keyboard, virtual pointer and toplevel list of the compositor)";
  if (!InWaylandSession()) {
    services.status = Error{"this is not a Wayland session (WAYLAND_DISPLAY is not set)"};
    return services;
  }
  auto connection = WaylandConnection::Open();
  services.status = connection->status();
  if (!services.status) {
    services.problems = connection->missing();
    if (services.problems.empty()) {
      services.problems.push_back(
          services.status.error().message +
          ": key strokes, the mouse and window control reach only XWayland windows");
    }
    return services;
  }
  auto keymap = std::make_shared<const WaylandKeymap>();
  auto held = std::make_shared<HeldKeys>();
  if (withInput) services.input = std::make_unique<WaylandInputSynth>(connection, keymap, held);
  services.windows = std::make_unique<WaylandWindowSystem>(connection);
  services.keyboard = std::make_unique<WaylandKeyboardState>(keymap, held);
  return services;
}

}  // namespace sv
