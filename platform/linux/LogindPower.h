#pragma once

#include <QDBusConnection>
#include <QObject>

#include "Power.h"

namespace sv {

// logind on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set): CanPowerOff is the privilege
// test, PowerOff(true) and Halt(true) the requests (asked without waiting; the answer comes through
// the event loop), the PrepareForSleep signal suspend and resume.
class LogindPower final : public QObject, public Power {
  Q_OBJECT

 public:
  LogindPower();

  bool EnableShutdownPrivilege() override;
  void RequestShutDown(ShutDownKind kind, std::function<void(Result<void>)> answered) override;
  void WatchSleep(std::function<void(bool suspending)> handler) override;

 private slots:
  void OnPrepareForSleep(bool start);

 private:
  QDBusConnection bus_;
  std::function<void(bool)> handler_;
  bool subscribed_ = false;
};

}  // namespace sv
