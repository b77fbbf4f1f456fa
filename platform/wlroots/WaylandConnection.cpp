#include "WaylandConnection.h"

#include <poll.h>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "OutputLayout.h"
#include "foreign-toplevel-v1-client.h"
#include "virtual-keyboard-v1-client.h"
#include "virtual-pointer-v1-client.h"
namespace sv {

struct WaylandConnection::Output {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  Rect area;  // position from the geometry event, size from the current mode
  int scale = 1;
};

namespace {

void OutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                    std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
  auto* output = static_cast<WaylandConnection::Output*>(data);
  output->area.left = x;
  output->area.top = y;
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* output = static_cast<WaylandConnection::Output*>(data);
  output->area.width = width;
  output->area.height = height;
}

void OutputDone(void*, wl_output*) {}

void OutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<WaylandConnection::Output*>(data)->scale = std::max(1, factor);
}

// Bound at version 2, which has neither the name nor the description event.
constexpr wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                                OutputScale,    nullptr,    nullptr};

bool Is(const char* interface, const wl_interface& wanted) {
  return std::strcmp(interface, wanted.name) == 0;
}

}  // namespace

void WaylandConnection::Global(void* data, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t version) {
  auto* self = static_cast<WaylandConnection*>(data);
  if (Is(interface, wl_seat_interface) && self->seat_ == nullptr) {
    self->seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
  } else if (Is(interface, wl_output_interface)) {
    auto output = std::make_unique<Output>();
    output->name = name;
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    self->outputs_.push_back(std::move(output));
  } else if (Is(interface, zwp_virtual_keyboard_manager_v1_interface)) {
    self->keyboards_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (Is(interface, zwlr_virtual_pointer_manager_v1_interface)) {
    self->pointers_ = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_virtual_pointer_manager_v1_interface, std::min(version, 2u)));
  } else if (Is(interface, zwlr_foreign_toplevel_manager_v1_interface)) {
    self->toplevels_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 3u)));
  }
}

void WaylandConnection::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto* self = static_cast<WaylandConnection*>(data);
  std::erase_if(self->outputs_, [name](const std::unique_ptr<Output>& output) {
    if (output->name != name) return false;
    wl_output_destroy(output->output);
    return true;
  });
}

std::shared_ptr<WaylandConnection> WaylandConnection::Open() {
  std::shared_ptr<WaylandConnection> connection(new WaylandConnection);
  const char* name = std::getenv("WAYLAND_DISPLAY");
  const std::string shown = name != nullptr && *name != '\0' ? name : "wayland-0";
  connection->display_ = wl_display_connect(nullptr);
  if (connection->display_ == nullptr) {
    connection->status_ =
        Error{"cannot connect to the Wayland display " + shown + ": " + std::strerror(errno)};
    return connection;
  }
  static const wl_registry_listener listener = {&WaylandConnection::Global,
                                                &WaylandConnection::GlobalRemove};
  connection->registry_ = wl_display_get_registry(connection->display_);
  wl_registry_add_listener(connection->registry_, &listener, connection.get());
  // The globals, then the outputs' first description.
  if (!connection->Roundtrip() || !connection->Roundtrip()) {
    connection->status_ = Error{"the Wayland display " + shown + " closed the connection"};
    return connection;
  }

  auto& missing = connection->missing_;
  if (connection->seat_ == nullptr) {
    missing.push_back(
        "this Wayland compositor offers no seat (wl_seat): no key strokes, mouse "
        "or window activation for Wayland windows");
  }
  if (connection->keyboards_ == nullptr) {
    missing.push_back(
        "this Wayland compositor offers no virtual keyboard (zwp_virtual_keyboard_manager_v1): "
        "key strokes reach only XWayland windows");
  }
  if (connection->pointers_ == nullptr) {
    missing.push_back(
        "this Wayland compositor offers no virtual pointer (zwlr_virtual_pointer_manager_v1): "
        "the remote's mouse works only over XWayland windows");
  }
  if (connection->toplevels_ == nullptr) {
    missing.push_back(
        "this Wayland compositor offers no list of windows (zwlr_foreign_toplevel_manager_v1): "
        "only XWayland windows are found and brought forward");
  }
  if (!missing.empty()) {
    connection->status_ = Error{missing.front()};
    return connection;
  }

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

WaylandConnection::~WaylandConnection() {
  notifier_.reset();
  if (display_ == nullptr) return;
  for (const auto& output : outputs_) wl_output_destroy(output->output);
  if (toplevels_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(toplevels_);
  if (pointers_ != nullptr) zwlr_virtual_pointer_manager_v1_destroy(pointers_);
  if (keyboards_ != nullptr) zwp_virtual_keyboard_manager_v1_destroy(keyboards_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

Rect WaylandConnection::Layout() const { return OutputLayout(outputs_); }

bool WaylandConnection::Broken() const {
  return display_ == nullptr || wl_display_get_error(display_) != 0;
}

void WaylandConnection::Flush() {
  if (!Broken()) wl_display_flush(display_);
}

void WaylandConnection::Dispatch(std::chrono::milliseconds limit) {
  if (Broken()) return;
  while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
  wl_display_flush(display_);
  pollfd descriptor{wl_display_get_fd(display_), POLLIN, 0};
  if (poll(&descriptor, 1, static_cast<int>(limit.count())) > 0) {
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_pending(display_);
}

bool WaylandConnection::Roundtrip() { return !Broken() && wl_display_roundtrip(display_) >= 0; }

}  // namespace sv
