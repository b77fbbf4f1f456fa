#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Result.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_output;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;
class QSocketNotifier;

namespace sv {

// One connection to the Wayland compositor, shared by the Wayland services. It binds the seat,
// the outputs and the three protocol managers the backend needs. Events are read and dispatched
// whenever the display's descriptor turns readable in the Qt event loop (when there is one), and
// before every query, so that the services always answer from the compositor's latest word.
class WaylandConnection {
 public:
  // Connects to the display named by WAYLAND_DISPLAY and waits for the compositor's globals.
  static std::shared_ptr<WaylandConnection> Open();
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  // Why the connection is not there, or which protocol the compositor lacks.
  const Result<void>& status() const { return status_; }
  // For each protocol the compositor lacks, what will not work natively (empty when none lacks).
  const std::vector<std::string>& missing() const { return missing_; }

  wl_display* display() const { return display_; }
  wl_seat* seat() const { return seat_; }
  zwp_virtual_keyboard_manager_v1* keyboards() const { return keyboards_; }
  zwlr_virtual_pointer_manager_v1* pointers() const { return pointers_; }
  zwlr_foreign_toplevel_manager_v1* toplevels() const { return toplevels_; }

  // The bounding box of all outputs in the compositor's layout, in logical pixels; empty when no
  // output is known.
  Rect Layout() const;

  // Sends the requests made so far.
  void Flush();
  // Reads and dispatches the events that arrived, waiting at most `limit` for the first one.
  void Dispatch(std::chrono::milliseconds limit = std::chrono::milliseconds(0));
  // Waits until the compositor has handled every request sent so far and its answers are
  // dispatched; false when the connection is lost.
  bool Roundtrip();
  // Whether the connection failed (the compositor ended or refused a request).
  bool Broken() const;

  struct Output;

 private:
  WaylandConnection() = default;
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards_ = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* toplevels_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::unique_ptr<QSocketNotifier> notifier_;
  Result<void> status_;
  std::vector<std::string> missing_;
};

}  // namespace sv
