#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariant>
#include <cstdlib>
#include <string>

namespace sv::test {

// The private system bus of scripts/with-test-services.sh, where a logind mock answers. Tests
// that reach logind run only there: on the real system bus, PowerOff would switch this machine
// off.
inline bool OnPrivateSystemBus() {
  const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const char* privateBus = std::getenv("SV_PRIVATE_SYSTEM_BUS");
  return bus && privateBus && *privateBus && std::string(bus) == privateBus;
}

#define SV_REQUIRE_PRIVATE_SYSTEM_BUS()                                                    \
  if (!::sv::test::OnPrivateSystemBus())                                                   \
  GTEST_SKIP() << "refused: needs the private system bus with the logind mock; run under " \
                  "scripts/with-test-services.sh"

// The logind mock's own control interface (python3-dbusmock).
class LogindMock {
 public:
  QDBusMessage Call(const QString& method, const QVariantList& arguments = {}) {
    auto call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                               "org.freedesktop.DBus.Mock", method);
    call.setArguments(arguments);
    return QDBusConnection::systemBus().call(call);
  }

  // Replaces (or adds) a logind method by Python code, as dbusmock's AddMethod takes it.
  void SetMethod(const QString& name, const QString& in, const QString& out, const QString& code) {
    auto answer = Call("AddMethod", {"org.freedesktop.login1.Manager", name, in, out, code});
    ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
  }

  void ClearCalls() { Call("ClearCalls"); }

  // The argument lists of the calls of `method` since the last ClearCalls.
  std::vector<QVariantList> CallsOf(const QString& method) {
    std::vector<QVariantList> calls;
    QDBusMessage answer = Call("GetMethodCalls", {method});
    if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty()) return calls;
    // a(tav): time stamp and arguments of each call.
    const QDBusArgument list = answer.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
      list.beginStructure();
      qulonglong time = 0;
      QVariantList arguments;
      list >> time >> arguments;
      list.endStructure();
      calls.push_back(arguments);
    }
    list.endArray();
    return calls;
  }

  void EmitPrepareForSleep(bool start) {
    auto answer = Call("EmitSignal", {"org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                                      QVariantList{start}});
    ASSERT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
  }
};

}  // namespace sv::test
