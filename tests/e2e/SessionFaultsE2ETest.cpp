// The real agent through what a session does to it: a suspend in the middle of a held mouse
// button or a key stroke, and a SIGKILL. Run under scripts/with-test-services.sh: the logind mock
// on the private system bus sends the sleep signal, and no test reaches the machine's logind.
#include <unistd.h>

#include <QDir>
#include <QSysInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "FaultFixture.h"
#include "TestReceiver.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kApplicationKey1 = 0x10;
constexpr std::uint8_t kProgramButton5 = 0x24;  // Ctrl+Shift+Alt+N at the test player
constexpr std::uint8_t kLeftButton = 0x42;
constexpr std::uint8_t kVolumeDown = 0x31;

bool OnPrivateSystemBus() {
  const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const char* privateBus = std::getenv("SV_PRIVATE_SYSTEM_BUS");
  return bus && privateBus && *privateBus && std::string(bus) == privateBus;
}

bool EmitPrepareForSleep(bool start) {
  return RunProgram(
             "gdbus",
             {"call", "--system", "-d", "org.freedesktop.login1", "-o", "/org/freedesktop/login1",
              "-m", "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.login1.Manager",
              "PrepareForSleep", "b", start ? "[<true>]" : "[<false>]"})
             .exitCode == 0;
}

class SessionFaultsE2E : public FaultTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FaultTest::SetUp());
    receiver_.Stream(kTick);
    ASSERT_TRUE(receiver_.Plug()) << std::strerror(errno);
  }

  void StartConnected(LineProcess& agent) {
    ASSERT_TRUE(StartAgent(agent));
    ASSERT_TRUE(agent.Next(Is("receiver connected: " + Socket()), 20s)) << agent.Transcript();
  }

  std::string NextButtonLine(LineProcess& agent) {
    return agent.Next(IsKeyOrVolumeLine, 20s).value_or("(no button line in time)");
  }

  // Presses a button: no button first, so that it is a new press, then its report.
  void Press(std::uint8_t key) {
    receiver_.Send(TestReceiver::KeyReport(0));
    receiver_.Send(TestReceiver::KeyReport(key));
  }

  void ExpectVolumeDownActs(LineProcess& agent) {
    Press(kVolumeDown);
    EXPECT_EQ(NextButtonLine(agent).rfind("volume down (0x03000001): ", 0), 0u);
  }

  static constexpr std::chrono::milliseconds kTick{50};  // the bundled config.ini's
  TestReceiver receiver_{Socket()};
};

// The receiver is gone when the machine wakes (USB receivers often are): no report that could
// release what the agent held comes after the resume.
TEST_F(SessionFaultsE2E, NothingTheAgentHeldStaysHeldAfterASuspend) {
  if (!OnPrivateSystemBus()) {
    GTEST_SKIP() << "refused: the agent would reach the machine's own logind; run under "
                    "scripts/with-test-services.sh";
  }
  ASSERT_NO_FATAL_FAILURE(StartConnected(agent_));
  Press(kApplicationKey1);
  ASSERT_EQ(NextButtonLine(agent_), "application key 0 (0x01000000): started Test player");
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const auto& entry : std::filesystem::directory_iterator(Logs())) {
          if (MappedWindow(ReadLogLines(entry.path())) != 0) return true;
        }
        return false;
      },
      20s))
      << "the player's window did not appear";

  struct Case {
    const char* name;
    std::uint8_t button;
    std::function<bool()> underWay;  // the agent is in the middle of the button
  };
  const Case cases[] = {
      {"a key stroke with three modifiers, held", kProgramButton5,
       [&] {
         return agent_.NextStartingWith("program button 4 (0x02000004): key stroke 1011124e", 10s)
             .has_value();
       }},
      {"the left mouse button, held", kLeftButton,
       [] {
         return WaitUntil([] {
           auto held = desktop::Held();
           return held && held->buttons == std::vector<int>{1};
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The button's report, then repeat reports for as long as it is held.
    receiver_.Stream(kTick, TestReceiver::RepeatReport());
    Press(c.button);
    ASSERT_TRUE(c.underWay()) << agent_.Transcript();

    ASSERT_TRUE(EmitPrepareForSleep(true));
    ASSERT_TRUE(agent_.Next(Is("receiver disconnected: closed"), 10s));
    receiver_.Unplug();
    receiver_.Stream(kTick);
    ASSERT_TRUE(EmitPrepareForSleep(false));
    ASSERT_TRUE(agent_.Next(
        Is("receiver not found at " + Socket() + " (vendor 0x0AD1, product 0x17F2)"), 10s));

    const auto held = desktop::Held();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->buttons, std::vector<int>{});
    EXPECT_EQ(held->keys, std::vector<std::string>{});

    ASSERT_TRUE(receiver_.Plug()) << std::strerror(errno);
    ASSERT_TRUE(agent_.Next(Is("receiver reconnected: " + Socket()), 10s));
    ExpectVolumeDownActs(agent_);
  }
}

// The single-instance lock stays behind a killed agent; the next start takes it over.
TEST_F(SessionFaultsE2E, AnAgentKilledWithSigkillStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(StartConnected(agent_));
  const std::string lock = QDir::homePath().toStdString() + "/.cache/sonavista." +
                           QSysInfo::machineHostName().toStdString() + "." +
                           QString(std::getenv("DISPLAY")).replace('/', '_').toStdString() +
                           ".lock";
  ASSERT_TRUE(std::filesystem::exists(lock)) << lock;
  ASSERT_EQ(kill(static_cast<pid_t>(agent_.Pid()), SIGKILL), 0);
  ASSERT_TRUE(WaitUntil([&] { return !agent_.Running(); }));
  EXPECT_TRUE(std::filesystem::exists(lock)) << "the lock went with the process";

  LineProcess again;
  ASSERT_NO_FATAL_FAILURE(StartConnected(again));
  ExpectVolumeDownActs(again);
  EXPECT_TRUE(again.Terminate());
  EXPECT_EQ(again.ExitCode(), 0);
}

}  // namespace
