#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "KwinKeymap.h"
#include "Result.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct org_kde_kwin_fake_input;
class QSocketNotifier;

namespace sv {

// One connection to KWin for the whole run: KWin's seat has a pointer only while a client of
// its fake input is connected. It binds the fake input (granted only to programs whose desktop
// entry asks for it), authenticates once, and follows the keymap KWin sends to keyboards, so
// that key strokes are looked up in the layout the user has. Events are dispatched whenever the
// display's descriptor turns readable in the Qt event loop, and before every stroke.
class KwinConnection {
 public:
  // Connects to the display named by WAYLAND_DISPLAY.
  static std::shared_ptr<KwinConnection> Open();
  ~KwinConnection();
  KwinConnection(const KwinConnection&) = delete;
  KwinConnection& operator=(const KwinConnection&) = delete;

  // Why the connection is not there.
  const Result<void>& status() const { return status_; }

  // Null when KWin does not let this program synthesise input.
  org_kde_kwin_fake_input* fakeInput() const { return fakeInput_; }
  // The keymap KWin sent last; null until one came.
  std::shared_ptr<const KwinKeymap> keymap() const { return keymap_; }
  // The bounding box of all outputs in logical pixels; empty when no output is known.
  Rect Layout() const;

  void Flush();
  // Reads and dispatches the events that arrived, without waiting.
  void Dispatch();
  bool Roundtrip();
  bool Broken() const;

  struct Output;
  struct Events;

 private:
  KwinConnection() = default;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  org_kde_kwin_fake_input* fakeInput_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::shared_ptr<const KwinKeymap> keymap_;
  std::unique_ptr<QSocketNotifier> notifier_;
  Result<void> status_;
};

}  // namespace sv
