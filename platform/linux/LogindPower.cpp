#include "LogindPower.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace sv {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

Error DBusError(const QString& what, const QDBusError& error) {
  return Error{(what + ": " + error.name() + ": " + error.message()).toStdString()};
}

}  // namespace

LogindPower::LogindPower() : bus_(QDBusConnection::systemBus()) {}

bool LogindPower::EnableShutdownPrivilege() {
  if (!bus_.isConnected()) return false;
  auto call = QDBusMessage::createMethodCall(kService, kPath, kManager, "CanPowerOff");
  QDBusReply<QString> answer = bus_.call(call);
  // "challenge": allowed once the user authenticates, which PowerOff(true) lets polkit ask for.
  return answer.isValid() && (answer.value() == "yes" || answer.value() == "challenge");
}

Result<void> LogindPower::RequestShutDown(ShutDownKind kind) {
  const QString method = kind == ShutDownKind::PowerOff ? "PowerOff" : "Halt";
  if (!bus_.isConnected()) return DBusError(method, bus_.lastError());
  auto call = QDBusMessage::createMethodCall(kService, kPath, kManager, method);
  call << true;  // interactive: polkit may ask the user
  QDBusMessage answer = bus_.call(call);
  if (answer.type() == QDBusMessage::ErrorMessage) return DBusError(method, QDBusError(answer));
  return {};
}

void LogindPower::WatchSleep(std::function<void(bool suspending)> handler) {
  handler_ = std::move(handler);
  if (handler_ && !subscribed_) {
    subscribed_ = bus_.connect(kService, kPath, kManager, "PrepareForSleep", this,
                               SLOT(OnPrepareForSleep(bool)));
  } else if (!handler_ && subscribed_) {
    bus_.disconnect(kService, kPath, kManager, "PrepareForSleep", this,
                    SLOT(OnPrepareForSleep(bool)));
    subscribed_ = false;
  }
}

void LogindPower::OnPrepareForSleep(bool start) {
  if (auto handler = handler_) handler(start);
}

}  // namespace sv
