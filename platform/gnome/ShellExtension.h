#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Result.h"
#include "WindowSystem.h"

namespace sv {

// The bus name and object of the agent's GNOME Shell extension (platform/gnome/extension).
inline constexpr char kShellExtensionService[] = "org.sonavista.Shell";
inline constexpr char kShellExtensionPath[] = "/org/sonavista/Shell";
inline constexpr char kShellExtensionInterface[] = "org.sonavista.Shell1";

// A window as the Shell lists it.
struct ShellWindow {
  WindowId id = 0;
  std::string className;
  std::string title;
  bool minimised = false;
  bool focused = false;
  bool transient = false;  // for another window
};

// A key event as an X keysym.
struct KeysymEvent {
  std::uint32_t keysym = 0;
  bool pressed = false;
};

// The agent's side of its Shell extension, over the session bus. It watches the extension's name:
// Present() says whether the extension runs now (the Shell loads it at log-in).
class ShellExtension {
 public:
  explicit ShellExtension(QDBusConnection bus);

  bool Present() const { return present_; }

  // Top of the stacking order first.
  Result<std::vector<ShellWindow>> Windows();
  // False when the window no longer exists. Activating leaves the overview too.
  Result<bool> Activate(WindowId window);
  Result<bool> SetMinimised(WindowId window, bool minimised);
  Result<void> SendKeys(std::span<const KeysymEvent> keys);
  Result<void> MovePointer(Point position);
  // `button` as Clutter numbers them: 1 the left, 2 the middle, 3 the right one.
  Result<void> PointerButton(std::uint32_t button, bool pressed);
  Result<Point> PointerPosition();

 private:
  Result<QDBusMessage> Call(const QString& method, const QVariantList& arguments);

  QDBusConnection bus_;
  std::unique_ptr<QDBusServiceWatcher> watcher_;
  bool present_ = false;
};

}  // namespace sv
