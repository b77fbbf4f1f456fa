/*
 * Calls the agent's Shell extension over D-Bus and keeps present_ up to date. The constructor
 * reads whether the extension's name has an owner now, and a service watcher updates present_ on
 * each later owner change. Call() also clears present_ when a call finds the name gone. Every
 * public method makes one blocking call through Call(), which turns any non-reply into an Error
 * naming the method, and then reads the reply's arguments into plain types.
 */
#include "ShellExtension.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>

namespace sv {

namespace {

// Long enough for a busy Shell, short enough that a hung one does not stall the agent for long.
constexpr int kCallTimeoutMs = 3000;

}  // namespace

ShellExtension::ShellExtension(QDBusConnection bus) : bus_(std::move(bus)) {
  // The watcher and its handler exist before the registration check below, so an owner change that
  // comes after the check is still seen.
  watcher_ = std::make_unique<QDBusServiceWatcher>(kShellExtensionService, bus_,
                                                   QDBusServiceWatcher::WatchForOwnerChange);
  QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                   [this](const QString&, const QString&, const QString& owner) {
                     // An empty new owner means the name was released, so the extension no longer
                     // runs.
                     present_ = !owner.isEmpty();
                   });
  // When the connection has no bus interface, the extension counts as absent.
  present_ = bus_.interface() != nullptr &&
             bus_.interface()->isServiceRegistered(kShellExtensionService).value();
}

Result<QDBusMessage> ShellExtension::Call(const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kShellExtensionService, kShellExtensionPath,
                                                     kShellExtensionInterface, method);
  call.setArguments(arguments);
  // This blocks the calling thread for up to kCallTimeoutMs. A timeout comes back as an error
  // message and takes the path below.
  QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return reply;
  // The extension went away (the Shell restarted, or it was turned off) before the watcher said.
  if (reply.errorName() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      reply.errorName() == "org.freedesktop.DBus.Error.NameHasNoOwner") {
    present_ = false;
  }
  // Other errors, such as a timeout or a failing method, leave present_ as it is, since the
  // extension may still be running.
  return Error{"GNOME Shell extension, " + method.toStdString() + ": " +
               reply.errorMessage().toStdString()};
}

Result<std::vector<ShellWindow>> ShellExtension::Windows() {
  auto reply = Call("ListWindows", {});
  if (!reply) return reply.error();
  // The list must be a single argument, an array of structures. Anything else is rejected before
  // it is read.
  if (reply->arguments().size() != 1) return Error{"GNOME Shell extension: no window list"};
  const auto argument = reply->arguments().front().value<QDBusArgument>();
  std::vector<ShellWindow> windows;
  argument.beginArray();
  while (!argument.atEnd()) {
    ShellWindow window;
    quint64 id = 0;
    QString className, title;
    argument.beginStructure();
    // Fields are read in the order the extension sends them: id, class, title, then the three
    // flags. Reading them in another order would misread every window.
    argument >> id >> className >> title >> window.minimised >> window.focused >> window.transient;
    argument.endStructure();
    window.id = id;
    window.className = className.toStdString();
    window.title = title.toStdString();
    windows.push_back(std::move(window));
  }
  argument.endArray();
  return windows;
}

Result<bool> ShellExtension::Activate(WindowId window) {
  auto reply = Call("Activate", {QVariant::fromValue(qulonglong{window})});
  if (!reply) return reply.error();
  // A reply without arguments gives false, because value(0) then yields an invalid QVariant.
  return reply->arguments().value(0).toBool();
}

Result<bool> ShellExtension::SetMinimised(WindowId window, bool minimised) {
  auto reply = Call("SetMinimised", {QVariant::fromValue(qulonglong{window}), minimised});
  if (!reply) return reply.error();
  return reply->arguments().value(0).toBool();
}

Result<void> ShellExtension::SendKeys(std::span<const KeysymEvent> keys) {
  // Keysyms and their press states go as two parallel arrays. Index i of each array describes the
  // same event, in the order of keys.
  QList<uint> keysyms;
  QList<bool> pressed;
  for (const KeysymEvent& key : keys) {
    keysyms.push_back(key.keysym);
    pressed.push_back(key.pressed);
  }
  auto reply = Call("SendKeys", {QVariant::fromValue(keysyms), QVariant::fromValue(pressed)});
  if (!reply) return reply.error();
  return {};
}

Result<void> ShellExtension::MovePointer(Point position) {
  auto reply = Call("MovePointer", {double(position.x), double(position.y)});
  if (!reply) return reply.error();
  return {};
}

Result<void> ShellExtension::PointerButton(std::uint32_t button, bool pressed) {
  auto reply = Call("PointerButton", {uint(button), pressed});
  if (!reply) return reply.error();
  return {};
}

Result<Point> ShellExtension::PointerPosition() {
  auto reply = Call("PointerPosition", {});
  if (!reply) return reply.error();
  // Missing arguments read as 0, so a short reply gives the point (0, 0).
  return Point{reply->arguments().value(0).toInt(), reply->arguments().value(1).toInt()};
}

}  // namespace sv
