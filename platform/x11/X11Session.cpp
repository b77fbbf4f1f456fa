/*
 * Opens one X connection and gives it to the window and keyboard services, and to the input
 * service when input is asked for, so that all of them share it. The status starts as the
 * connection's own and is replaced by the XTest error only when the connection worked. The input
 * service is created even without XTest.
 */
#include "X11Session.h"

#include <X11/extensions/XTest.h>

#include "WaylandSession.h"
#include "X11Connection.h"
#include "X11InputSynth.h"
#include "X11KeyboardState.h"
#include "X11WindowSystem.h"

namespace sv {

SessionServices OpenX11Session(bool withInput) {
  SessionServices services;
  auto connection = X11Connection::Open();
  services.status = connection->status();
  if (withInput) {
    int event = 0, error = 0, major = 0, minor = 0;
    // Checked only on a working connection, so a failed connection's own error is the one
    // reported.
    if (services.status &&
        !XTestQueryExtension(connection->display(), &event, &error, &major, &minor)) {
      services.status = Error{"the X server has no XTest extension: no key strokes or mouse input"};
    }
    services.input = std::make_unique<X11InputSynth>(connection);
  }
  services.windows = std::make_unique<X11WindowSystem>(connection);
  services.keyboard = std::make_unique<X11KeyboardState>(connection);
  services.description = InWaylandSession() ? "X11 through XWayland" : "X11";
  return services;
}

}  // namespace sv
