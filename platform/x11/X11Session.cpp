#include "X11Session.h"

#include <X11/extensions/XTest.h>

#include "X11Connection.h"
#include "X11InputSynth.h"
#include "X11KeyboardState.h"
#include "X11WindowSystem.h"

namespace sv {

X11Services OpenX11Services() {
  auto connection = X11Connection::Open();
  Result<void> status = connection->status();
  int event = 0, error = 0, major = 0, minor = 0;
  if (status.ok() && !XTestQueryExtension(connection->display(), &event, &error, &major, &minor)) {
    status = Error{"the X server has no XTest extension: no key strokes or mouse input"};
  }
  return X11Services{std::make_unique<X11InputSynth>(connection),
                     std::make_unique<X11WindowSystem>(connection),
                     std::make_unique<X11KeyboardState>(connection), std::move(status)};
}

}  // namespace sv
