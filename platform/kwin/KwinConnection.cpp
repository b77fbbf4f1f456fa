/*
 * Keeps one Wayland client connection to KWin and the objects bound on it. Open() connects and
 * binds the seat, every output and the fake input from the registry's globals. It then makes
 * roundtrips until the seat has offered its keyboard and the keyboard has sent its keymap; the
 * listeners in Events write straight into the connection's members and into each Output. Later
 * events are read either by a socket notifier on the display descriptor, when a Qt application
 * runs, or by Dispatch() called from the input code. A setup failure is kept in status_, and the
 * half-made connection is still returned.
 */
#include "KwinConnection.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "OutputLayout.h"
#include "fake-input-client.h"
namespace sv {

// One bound output. Its registry name identifies it when the global is removed.
struct KwinConnection::Output {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  Rect area;  // position from the geometry event, size from the current mode
  int scale = 1;
};

// The listeners, named in the class so that they may set its members.
struct KwinConnection::Events {
  // Only the position is taken; the physical size, subpixel layout, make, model and transform are
  // ignored.
  static void Geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                       std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
    auto* output = static_cast<Output*>(data);
    output->area.left = x;
    output->area.top = y;
  }
  static void Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                   std::int32_t height, std::int32_t) {
    // Modes other than the current one are announced too, and would otherwise overwrite the size
    // with one the output does not use.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    static_cast<Output*>(data)->area.width = width;
    static_cast<Output*>(data)->area.height = height;
  }
  static void OutputDone(void*, wl_output*) {}
  static void Scale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->scale = std::max(1, factor);
  }

  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size) {
    auto* self = static_cast<KwinConnection*>(data);
    // Only XKB text keymaps are read. Any other format, or an empty one, leaves the previous
    // keymap in place, and the descriptor is closed in every case.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
      void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (text != MAP_FAILED) {
        // The text ends with a NUL, which is not part of it.
        const std::string_view view(static_cast<const char*>(text), size - 1);
        if (auto keymap = KwinKeymap::FromText(view)) {
          // A new shared_ptr replaces the old one, so a caller still holding the previous keymap
          // keeps using it unchanged.
          self->keymap_ = std::make_shared<const KwinKeymap>(std::move(*keymap));
        }
        munmap(text, size);
      }
    }
    close(fd);
  }
  // The keyboard is bound only for its keymap. Its other events are ignored, but every slot of the
  // listener needs a function.
  static void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void Key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
  }
  static void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t, std::uint32_t) {}
  static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

  static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* self = static_cast<KwinConnection*>(data);
    // Only the first announcement of a keyboard binds one. Later ones, and seats without a
    // keyboard, are ignored.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0 || self->keyboard_ != nullptr) return;
    // The listener table is static because libwayland keeps a pointer to it for as long as the
    // proxy lives.
    static const wl_keyboard_listener listener = {Keymap, Enter, Leave, Key, Modifiers, RepeatInfo};
    self->keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(self->keyboard_, &listener, self);
  }
  static void SeatName(void*, wl_seat*, const char*) {}

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* self = static_cast<KwinConnection*>(data);
    // Only the first seat is bound. Its version is capped at 5, so the compositor sends no events
    // newer than these listener tables know.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
      static const wl_seat_listener listener = {Capabilities, SeatName};
      self->seat_ = static_cast<wl_seat*>(
          wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
      wl_seat_add_listener(self->seat_, &listener, self);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
      // Bound at version 2, which has neither the name nor the description event.
      static const wl_output_listener listener = {Geometry, Mode,    OutputDone,
                                                  Scale,    nullptr, nullptr};
      // Every output is kept, each with its own Output as listener data, so each output's events
      // land on the right entry.
      auto output = std::make_unique<Output>();
      output->name = name;
      output->output = static_cast<wl_output*>(
          wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
      wl_output_add_listener(output->output, &listener, output.get());
      // The unique_ptr keeps the Output's address fixed while outputs_ grows, which the listener's
      // data pointer relies on.
      self->outputs_.push_back(std::move(output));
    } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
               version >= 4) {
      // Version 4 brought key strokes.
      self->fakeInput_ = static_cast<org_kde_kwin_fake_input*>(
          wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
  }
  // Only outputs are looked up by registry name. The proxy is destroyed before its entry is
  // dropped from outputs_.
  static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    std::erase_if(static_cast<KwinConnection*>(data)->outputs_,
                  [name](const std::unique_ptr<Output>& output) {
                    if (output->name != name) return false;
                    wl_output_destroy(output->output);
                    return true;
                  });
  }
};

std::shared_ptr<KwinConnection> KwinConnection::Open() {
  // Plain new is used because the constructor is private, which std::make_shared cannot call.
  std::shared_ptr<KwinConnection> connection(new KwinConnection);
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // This is only for messages. An unset or empty variable is shown as wayland-0, the display
  // libwayland then connects to.
  const std::string shown = name != nullptr && *name != '\0' ? name : "wayland-0";
  connection->display_ = wl_display_connect(nullptr);
  if (connection->display_ == nullptr) {
    connection->status_ =
        Error{"cannot connect to the Wayland display " + shown + ": " + std::strerror(errno)};
    // The connection is returned even on failure; callers tell the difference through status() and
    // Broken().
    return connection;
  }
  static const wl_registry_listener listener = {Events::Global, Events::GlobalRemove};
  connection->registry_ = wl_display_get_registry(connection->display_);
  wl_registry_add_listener(connection->registry_, &listener, connection.get());
  // The first roundtrip delivers the registry's globals, so the seat, the outputs and the fake
  // input are bound once it returns.
  if (!connection->Roundtrip()) {
    connection->status_ = Error{"the Wayland display " + shown + " closed the connection"};
    return connection;
  }
  // Input without it is dropped without a word.
  if (connection->fakeInput_ != nullptr) {
    org_kde_kwin_fake_input_authenticate(connection->fakeInput_, "Sonavista",
                                         "Turns the buttons of a remote control into key strokes "
                                         "and pointer movements");
  }
  // The fake input device, which brings the seat its keyboard; the keyboard; its keymap.
  for (int i = 0; i < 3; ++i) {
    // A failure in any of these roundtrips is reported in the same way as the first one, and the
    // connection is returned as it stands.
    if (!connection->Roundtrip()) {
      connection->status_ = Error{"the Wayland display " + shown + " closed the connection"};
      return connection;
    }
  }
  // Without a Qt application there is no event loop to watch the descriptor. Events then arrive
  // only through Dispatch() and Roundtrip().
  if (QCoreApplication::instance() != nullptr) {
    connection->notifier_ = std::make_unique<QSocketNotifier>(
        wl_display_get_fd(connection->display_), QSocketNotifier::Read);
    QObject::connect(connection->notifier_.get(), &QSocketNotifier::activated,
                     [raw = connection.get()] {
                       raw->Dispatch();
                       // A lost connection stays readable: listening on would spin.
                       if (raw->Broken()) raw->notifier_->setEnabled(false);
                     });
  }
  return connection;
}

KwinConnection::~KwinConnection() {
  // The notifier goes first, so no dispatch can run on a connection that is being torn down.
  notifier_.reset();
  if (display_ == nullptr) return;
  // Proxies are destroyed before the display is disconnected, and the keyboard before the seat
  // that made it.
  for (const auto& output : outputs_) wl_output_destroy(output->output);
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (fakeInput_ != nullptr) org_kde_kwin_fake_input_destroy(fakeInput_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  // Flushing sends the destroy requests still in the buffer before the socket closes.
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

Rect KwinConnection::Layout() const { return OutputLayout(outputs_); }

bool KwinConnection::Broken() const {
  // A protocol or socket error is sticky in libwayland: once wl_display_get_error is non-zero
  // every later call fails. For this reason every entry point checks this first.
  return display_ == nullptr || wl_display_get_error(display_) != 0;
}

void KwinConnection::Flush() {
  if (!Broken()) wl_display_flush(display_);
}

void KwinConnection::Dispatch() {
  if (Broken()) return;
  while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
  wl_display_flush(display_);
  pollfd descriptor{wl_display_get_fd(display_), POLLIN, 0};
  // With a zero timeout only what has already arrived is read, so Dispatch never blocks its
  // caller.
  if (poll(&descriptor, 1, 0) > 0) {
    wl_display_read_events(display_);
  } else {
    // Every successful prepare_read must end with either a read or a cancel; otherwise other
    // readers of the display would stay blocked.
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_pending(display_);
}

// Blocks until the compositor has handled every request sent so far and the resulting events are
// dispatched. Returns false when the connection is broken or the roundtrip fails.
bool KwinConnection::Roundtrip() { return !Broken() && wl_display_roundtrip(display_) >= 0; }

}  // namespace sv
