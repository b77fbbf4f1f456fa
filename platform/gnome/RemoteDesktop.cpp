#include "RemoteDesktop.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <algorithm>

namespace sv {

namespace {

constexpr char kService[] = "org.gnome.Mutter.RemoteDesktop";
constexpr char kPath[] = "/org/gnome/Mutter/RemoteDesktop";
constexpr char kInterface[] = "org.gnome.Mutter.RemoteDesktop";
constexpr char kSessionInterface[] = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr int kCallTimeoutMs = 3000;
// Far enough to reach the corner from anywhere on any desktop; mutter keeps the pointer on it.
constexpr double kToCorner = 1e5;

Error CallError(const std::string& what, const QDBusMessage& reply) {
  return Error{"mutter's remote desktop, " + what + ": " + reply.errorMessage().toStdString()};
}

}  // namespace

RemoteDesktop::RemoteDesktop(QDBusConnection bus, ScreenSize screenSize,
                             std::chrono::milliseconds idle)
    : bus_(std::move(bus)), screenSize_(std::move(screenSize)) {
  idleTimer_.setSingleShot(true);
  idleTimer_.setInterval(idle);
  QObject::connect(&idleTimer_, &QTimer::timeout, [this] { Stop(); });
}

RemoteDesktop::~RemoteDesktop() { Stop(); }

Result<void> RemoteDesktop::EnsureSession() {
  idleTimer_.start();
  if (!session_.isEmpty()) return {};
  QDBusMessage reply =
      bus_.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, "CreateSession"),
                QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return CallError("opening a session", reply);
  session_ = reply.arguments().value(0).value<QDBusObjectPath>().path();
  pointer_.reset();
  if (auto started = CallSession("Start", {}); !started) {
    Stop();
    return started;
  }
  return {};
}

Result<void> RemoteDesktop::CallSession(const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, session_, kSessionInterface, method);
  call.setArguments(arguments);
  QDBusMessage reply = bus_.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return {};
  // A session the service closed (the screen sharing stopped from the Shell's menu) is not used
  // again: the next stroke opens a new one.
  if (reply.errorName() == "org.freedesktop.DBus.Error.UnknownObject" ||
      reply.errorName() == "org.freedesktop.DBus.Error.UnknownMethod") {
    session_.clear();
    pointer_.reset();
  }
  return CallError(method.toStdString(), reply);
}

void RemoteDesktop::Stop() {
  idleTimer_.stop();
  if (session_.isEmpty()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, session_, kSessionInterface, "Stop");
  bus_.call(call, QDBus::Block, kCallTimeoutMs);  // a session already gone needs no stop
  session_.clear();
  pointer_.reset();
}

Result<void> RemoteDesktop::FirstCall(const QString& method, const QVariantList& arguments) {
  if (auto session = EnsureSession(); !session) return session;
  auto sent = CallSession(method, arguments);
  if (sent || !session_.isEmpty()) return sent;
  // The user stopped the session from the Shell's menu: nothing of it arrived, so it goes again
  // in a new one.
  if (auto session = EnsureSession(); !session) return session;
  return CallSession(method, arguments);
}

Result<void> RemoteDesktop::SendKeys(std::span<const KeysymEvent> keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const QVariantList arguments = {uint(keys[i].keysym), keys[i].pressed};
    auto sent = i == 0 ? FirstCall("NotifyKeyboardKeysym", arguments)
                       : CallSession("NotifyKeyboardKeysym", arguments);
    if (!sent) return sent;
  }
  return {};
}

Result<void> RemoteDesktop::MovePointer(Point position) {
  lastSet_ = position;
  lastSetKnown_ = true;
  const std::optional<Size> screen = screenSize_();
  if (!screen) return Error{"mutter's remote desktop: the screen's size is not known"};
  // Mutter keeps the pointer on the screen: so does the position counted here.
  position.x = std::clamp(position.x, 0, screen->width - 1);
  position.y = std::clamp(position.y, 0, screen->height - 1);
  if (auto session = EnsureSession(); !session) return session;
  if (pointer_) {
    auto moved = CallSession("NotifyPointerMotionRelative",
                             {double(position.x - pointer_->x), double(position.y - pointer_->y)});
    if (moved) pointer_ = position;
    if (moved || !session_.isEmpty()) return moved;
    // The session was gone: a new one starts from the corner.
    if (auto session = EnsureSession(); !session) return session;
  }
  auto moved = CallSession("NotifyPointerMotionRelative", {kToCorner, kToCorner});
  if (!moved) return moved;
  pointer_ = Point{screen->width - 1, screen->height - 1};
  moved = CallSession("NotifyPointerMotionRelative",
                      {double(position.x - pointer_->x), double(position.y - pointer_->y)});
  if (moved) pointer_ = position;
  return moved;
}

Result<void> RemoteDesktop::PointerButton(std::uint32_t button, bool pressed) {
  return FirstCall("NotifyPointerButton", {int(button), pressed});
}

Point RemoteDesktop::PointerPosition() const {
  if (lastSetKnown_) return lastSet_;
  const std::optional<Size> screen = screenSize_();
  return screen ? Point{screen->width / 2, screen->height / 2} : Point{};
}

}  // namespace sv
