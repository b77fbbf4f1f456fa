#pragma once

#include <QDBusConnection>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "Geometry.h"
#include "Result.h"
#include "ShellExtension.h"

namespace sv {

// Key strokes and the pointer through mutter's remote desktop service, for as long as the agent's
// Shell extension is not loaded. A session is opened when a stroke must be sent and stopped after
// `idle` without one: while it lasts the Shell shows that the screen is being shared. The service
// moves the pointer absolutely only within a screen cast, so moves are relative: the first one of
// a session pushes the pointer into the bottom right corner (the top left one is the hot corner,
// which would open the overview) and goes on from there, which needs the screen's size.
class RemoteDesktop {
 public:
  using ScreenSize = std::function<std::optional<Size>()>;

  RemoteDesktop(QDBusConnection bus, ScreenSize screenSize, std::chrono::milliseconds idle);
  ~RemoteDesktop();

  Result<void> SendKeys(std::span<const KeysymEvent> keys);
  Result<void> MovePointer(Point position);
  // `button` as the kernel numbers them (BTN_LEFT ...).
  Result<void> PointerButton(std::uint32_t button, bool pressed);
  // Where this object last put the pointer; the screen's middle before that.
  Point PointerPosition() const;

  // The object path of the session open now, or empty.
  const QString& SessionPath() const { return session_; }

 private:
  Result<void> EnsureSession();
  Result<void> CallSession(const QString& method, const QVariantList& arguments);
  // The first call of a stroke, in a new session again when the one open was gone.
  Result<void> FirstCall(const QString& method, const QVariantList& arguments);
  void Stop();

  QDBusConnection bus_;
  ScreenSize screenSize_;
  QTimer idleTimer_;
  QString session_;
  std::optional<Point> pointer_;  // known within the session
  Point lastSet_;
  bool lastSetKnown_ = false;
};

}  // namespace sv
