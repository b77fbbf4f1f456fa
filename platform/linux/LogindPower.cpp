/*
 * Talks to logind on the system bus. A blocking CanPowerOff query decides whether shutdown is
 * allowed. PowerOff or Halt requests are sent without waiting, and their result reaches a callback
 * from the event loop. WatchSleep installs or removes the handler that the PrepareForSleep signal
 * is relayed to.
 */
#include "LogindPower.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>

namespace sv {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
// The bus's usual 25 s would give up while polkit still waits for the user's password.
constexpr int kShutDownAnswerTimeoutMs = 5 * 60 * 1000;

Error DBusError(const QString& what, const QDBusError& error) {
  return Error{(what + ": " + error.name() + ": " + error.message()).toStdString()};
}

}  // namespace

LogindPower::LogindPower() : bus_(QDBusConnection::systemBus()) {}

bool LogindPower::EnableShutdownPrivilege() {
  if (!bus_.isConnected()) return false;
  auto call = QDBusMessage::createMethodCall(kService, kPath, kManager, "CanPowerOff");
  // A blocking call: the caller waits until logind answers or the bus gives up.
  QDBusReply<QString> answer = bus_.call(call);
  // "challenge": allowed once the user authenticates, which PowerOff(true) lets polkit ask for.
  return answer.isValid() && (answer.value() == "yes" || answer.value() == "challenge");
}

void LogindPower::RequestShutDown(ShutDownKind kind, std::function<void(Result<void>)> answered) {
  const QString method = kind == ShutDownKind::PowerOff ? "PowerOff" : "Halt";
  // Even without a bus, the failure is queued, so `answered` never runs inside RequestShutDown and
  // callers see one order of events either way.
  if (!bus_.isConnected()) {
    QMetaObject::invokeMethod(
        this, [answered, error = DBusError(method, bus_.lastError())] { answered(error); },
        Qt::QueuedConnection);
    return;
  }
  auto call = QDBusMessage::createMethodCall(kService, kPath, kManager, method);
  call << true;  // interactive: polkit may ask the user
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kShutDownAnswerTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [watcher, method, answered = std::move(answered)] {
            // Deleted later, not at once, because the watcher is still emitting the signal that
            // runs this lambda.
            watcher->deleteLater();
            if (watcher->isError()) {
              answered(DBusError(method, watcher->error()));
            } else {
              answered({});
            }
          });
}

void LogindPower::WatchSleep(std::function<void(bool suspending)> handler) {
  handler_ = std::move(handler);
  // Subscribes once only; a new non-empty handler while subscribed just replaces `handler_`, and
  // an empty one unsubscribes.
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
  // A copy is called, so a handler that calls WatchSleep and replaces `handler_` keeps itself
  // alive until it returns.
  if (auto handler = handler_) handler(start);
}

}  // namespace sv
