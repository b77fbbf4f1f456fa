// The real agent and logind: the shut-down confirmation driven by the virtual remote, and suspend
// and resume, on a private desktop (scripts/with-test-services.sh). The agent's system bus is the
// private one, where a logind mock records what it is asked and sends the sleep signal: this test
// never runs against the machine's own logind.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AgentInstallation.h"
#include "DesktopProbe.h"
#include "LineProcess.h"

namespace {

using desktop::Point;

constexpr char kTitle[] = "Sonavista - Shut Down";
constexpr char kPowerLine[] = "power key (0x05000000): shut-down confirmation";

bool OnPrivateSystemBus() {
  const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const char* privateBus = std::getenv("SV_PRIVATE_SYSTEM_BUS");
  return bus && privateBus && *privateBus && std::string(bus) == privateBus;
}

// A call on the logind mock's control interface; its printed answer, or nothing on failure.
std::optional<std::string> Mock(const std::string& method, const std::vector<std::string>& args) {
  std::vector<std::string> command = {"call", "--system",
                                      "-d",   "org.freedesktop.login1",
                                      "-o",   "/org/freedesktop/login1",
                                      "-m",   "org.freedesktop.DBus.Mock." + method};
  command.insert(command.end(), args.begin(), args.end());
  ProcessOutput answer = RunProgram("gdbus", command);
  if (answer.exitCode != 0) return std::nullopt;
  return answer.out;
}

bool SetLogindMethod(const std::string& name, const std::string& in, const std::string& out,
                     const std::string& code) {
  return Mock("AddMethod", {"org.freedesktop.login1.Manager", name, in, out, code}).has_value();
}

// The arguments of each PowerOff call since the last ClearCalls, as gdbus prints them.
std::vector<std::string> PowerOffCalls() {
  std::vector<std::string> calls;
  // "([(uint64 1702459081, [<true>])],)"
  const auto text = Mock("GetMethodCalls", {"PowerOff"});
  if (!text) return {"(the mock did not answer)"};
  auto found = QRegularExpression("\\[(<[^\\]]*>)\\]").globalMatch(QString::fromStdString(*text));
  while (found.hasNext()) calls.push_back(found.next().captured(1).toStdString());
  return calls;
}

bool EmitPrepareForSleep(bool start) {
  return Mock("EmitSignal", {"org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                             start ? "[<true>]" : "[<false>]"})
      .has_value();
}

// The mapped window with exactly this title: its client area on the screen.
std::optional<desktop::Geometry> Shown(const std::string& title) {
  ProcessOutput search = RunProgram(
      "xdotool",
      {"search", "--onlyvisible", "--name",
       "^" + QRegularExpression::escape(QString::fromStdString(title)).toStdString() + "$"});
  if (search.exitCode != 0 || search.out.empty()) return std::nullopt;
  ProcessOutput info = RunProgram("xwininfo", {"-id", search.out.substr(0, search.out.find('\n'))});
  auto value = [&](const QString& label) {
    auto match =
        QRegularExpression(label + ":\\s*(-?\\d+)").match(QString::fromStdString(info.out));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  };
  return desktop::Geometry{value("Absolute upper-left X"), value("Absolute upper-left Y"),
                           value("Width"), value("Height")};
}

bool Inside(Point p, const desktop::Geometry& g) {
  return p.x >= g.x && p.x < g.x + g.width && p.y >= g.y && p.y < g.y + g.height;
}

class LogindE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateSystemBus()) {
      GTEST_SKIP() << "refused: the agent would reach the machine's own logind; run under "
                      "scripts/with-test-services.sh";
    }
    ASSERT_TRUE(Mock("ClearCalls", {}).has_value()) << "no logind mock on the private bus";
    install_.PutBundledConfig();
    ASSERT_TRUE(install_.StartRemote(remote_, Socket())) << remote_.Transcript();
    // A runtime directory of its own keeps its single-instance lock apart from any other agent.
    const std::string runtime = install_.Directory() + "/runtime";
    ASSERT_TRUE(std::filesystem::create_directory(runtime));
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ASSERT_TRUE(install_.StartAgent(agent_, Socket(), runtime));
    ASSERT_TRUE(AwaitConnected(agent_, Socket())) << agent_.Transcript();
  }

  void TearDown() override {
    if (!OnPrivateSystemBus()) return;
    ReleasePowerOff();
    EXPECT_TRUE(SetLogindMethod("CanPowerOff", "", "s", "ret = 'yes'"));
    EXPECT_TRUE(SetLogindMethod("PowerOff", "b", "", ""));
    EXPECT_TRUE(agent_.Terminate()) << "the agent did not end on SIGTERM";
    remote_.Terminate();
    if (HasFailure()) std::cerr << "agent said:\n" << agent_.Transcript();
  }

  std::string Socket() const { return install_.Directory() + "/receiver"; }
  std::string PowerOffBegun() const { return install_.Directory() + "/power-off-begun"; }
  std::string PowerOffReleased() const { return install_.Directory() + "/power-off-released"; }

  // logind's PowerOff takes as long as polkit asking for a password: it answers once the test
  // releases it (at the latest after a minute, so that a failed test cannot hang the mock).
  bool SlowPowerOff() {
    return SetLogindMethod("PowerOff", "b", "",
                           "import os, time\n"
                           "open('" +
                               PowerOffBegun() +
                               "', 'w').close()\n"
                               "deadline = time.time() + 60\n"
                               "while not os.path.exists('" +
                               PowerOffReleased() +
                               "') and "
                               "time.time() < deadline:\n"
                               "    time.sleep(0.05)\n");
  }
  void ReleasePowerOff() { std::ofstream(PowerOffReleased()).flush(); }

  // Each step begins with a no-button report, so that its first button is a new press.
  void Press(const std::string& script) { remote_.Write("raw 00\n" + script + "\n"); }

  std::string NextButtonLine() {
    return agent_.Next(IsKeyOrVolumeLine).value_or("(no button line in time)");
  }

  // Opens the confirmation with the power key; its client area, once the pointer stands on
  // "Shut down".
  std::optional<desktop::Geometry> OpenConfirmation() {
    Press("press power");
    EXPECT_EQ(NextButtonLine(), kPowerLine);
    std::optional<desktop::Geometry> window;
    EXPECT_TRUE(WaitUntil([&] {
      window = Shown(kTitle);
      auto pointer = desktop::Pointer();
      return window && pointer && Inside(*pointer, ShutDownButton(*window));
    })) << "the pointer is not on \"Shut down\"";
    return window;
  }

  static desktop::Geometry ShutDownButton(const desktop::Geometry& w) {
    return {w.x + 72, w.y + 48, 65, 25};
  }
  static desktop::Geometry CancelButton(const desktop::Geometry& w) {
    return {w.x + 152, w.y + 48, 65, 25};
  }

  AgentInstallation install_;
  LineProcess remote_;
  LineProcess agent_;
};

TEST_F(LogindE2E, PowerKeyOpensItOnceAndTheLeftButtonWhereThePointerIsPowersOff) {
  ASSERT_TRUE(OpenConfirmation());

  // A second power key does nothing: the volume key after it is the next button that acts.
  Press("press power\npress volup");
  EXPECT_EQ(NextButtonLine().rfind("volume up (0x03000000): ", 0), 0u);
  EXPECT_TRUE(Shown(kTitle));

  Press("press left");
  ASSERT_TRUE(WaitUntil([] { return !PowerOffCalls().empty(); })) << "no PowerOff requested";
  EXPECT_EQ(PowerOffCalls(), std::vector<std::string>{"<true>"});
  EXPECT_TRUE(Shown(kTitle)) << "the window closed on the request";
}

TEST_F(LogindE2E, CancelClosesItAndThePowerKeyOpensItAgain) {
  const auto window = OpenConfirmation();
  ASSERT_TRUE(window);
  // The bundled mouse speed moves the pointer by the report: 80 pixels right is on "Cancel".
  Press("move 80 0");
  ASSERT_TRUE(WaitUntil([&] {
    auto pointer = desktop::Pointer();
    return pointer && Inside(*pointer, CancelButton(*window));
  }));
  Press("press left");
  ASSERT_TRUE(WaitUntil([] { return !Shown(kTitle); })) << "Cancel did not close it";
  EXPECT_TRUE(PowerOffCalls().empty());

  ASSERT_TRUE(OpenConfirmation());
}

// When logind will not power off or cannot be reached, the agent says why in its message box, the
// window stays and the remote keeps working in it.
TEST_F(LogindE2E, RefusedShutDownLeavesTheRemoteWorking) {
  struct Case {
    const char* name;
    const char* method;
    const char* in;
    const char* out;
    const char* code;
    int requests;
    const char* reason;
  };
  const Case cases[] = {
      {"no privilege", "CanPowerOff", "", "s", "ret = 'no'", 0, "the system does not permit it"},
      {"request refused", "PowerOff", "b", "",
       "raise dbus.exceptions.DBusException('Access denied', "
       "name='org.freedesktop.DBus.Error.AccessDenied')",
       1, "Access denied"},
      {"logind gone", "PowerOff", "b", "",
       "raise dbus.exceptions.DBusException('The name is not activatable', "
       "name='org.freedesktop.DBus.Error.ServiceUnknown')",
       1, "The name is not activatable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Mock("ClearCalls", {}));
    ASSERT_TRUE(SetLogindMethod(c.method, c.in, c.out, c.code));
    const auto window = OpenConfirmation();
    ASSERT_TRUE(window);
    Press("press left");
    const auto notice = agent_.NextStartingWith("sonavista: cannot shut down: ");
    ASSERT_TRUE(notice) << agent_.Transcript();
    EXPECT_NE(notice->find(c.reason), std::string::npos) << *notice;
    unsigned long box = 0;
    ASSERT_TRUE(WaitUntil([&] {
      auto boxes = desktop::WindowsTitled("Sonavista 100", agent_.Pid());
      box = boxes.empty() ? 0 : boxes.front();
      return box != 0;
    })) << "no message says the computer was not shut down";
    EXPECT_TRUE(desktop::TypeKey(box, "Return"));
    ASSERT_TRUE(
        WaitUntil([&] { return desktop::WindowsTitled("Sonavista 100", agent_.Pid()).empty(); }));
    // The remote moves the pointer again only if the tick runs again.
    Press("move 80 0");
    ASSERT_TRUE(WaitUntil([&] {
      auto pointer = desktop::Pointer();
      return pointer && Inside(*pointer, CancelButton(*window));
    })) << "the remote no longer moves the pointer";
    EXPECT_EQ(static_cast<int>(PowerOffCalls().size()), c.requests);
    Press("press left");
    ASSERT_TRUE(WaitUntil([] { return !Shown(kTitle); })) << "Cancel did not close it";
    ASSERT_TRUE(SetLogindMethod("CanPowerOff", "", "s", "ret = 'yes'"));
    ASSERT_TRUE(SetLogindMethod("PowerOff", "b", "", ""));
  }
}

TEST_F(LogindE2E, WhileLogindTakesItsTimeOverPowerOffTheWindowStillAnswers) {
  ASSERT_TRUE(SlowPowerOff());
  const auto window = OpenConfirmation();
  ASSERT_TRUE(window);
  Press("press left");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(PowerOffBegun()); }))
      << "no PowerOff requested";

  // Cancel with the pointer, while logind has not answered yet.
  const Point cancel = CancelButton(*window).Centre();
  RunProgram("xdotool",
             {"mousemove", std::to_string(cancel.x), std::to_string(cancel.y), "click", "1"});
  EXPECT_TRUE(WaitUntil([] { return !Shown(kTitle); })) << "the window did not answer";
  EXPECT_FALSE(std::filesystem::exists(PowerOffReleased()));

  ReleasePowerOff();
  ASSERT_TRUE(WaitUntil([] { return !PowerOffCalls().empty(); }));
  EXPECT_EQ(PowerOffCalls(), std::vector<std::string>{"<true>"});
}

TEST_F(LogindE2E, AnEndingSignalInTheConfirmationEndsItCleanly) {
  ASSERT_TRUE(OpenConfirmation());
  EXPECT_TRUE(agent_.Terminate()) << "still running after SIGTERM";
  EXPECT_TRUE(agent_.ExitedNormally());
  EXPECT_EQ(agent_.ExitCode(), 0);
  const auto& lines = agent_.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "receiver disconnected: closed"), lines.end());
  EXPECT_TRUE(PowerOffCalls().empty());
}

TEST_F(LogindE2E, SuspendClosesTheReceiverAndNothingActsUntilResume) {
  ASSERT_TRUE(EmitPrepareForSleep(true));
  EXPECT_TRUE(agent_.NextStartingWith("receiver disconnected").has_value());
  // The remote says "unplugged" once the volume key's report has gone out; plugged in again, it
  // waits for a resumed agent.
  Press("press volup\nunplug\nplug");
  ASSERT_TRUE(remote_.Next(Is("unplugged")).has_value()) << remote_.Transcript();
  ASSERT_TRUE(remote_.Next(Is("plugged")).has_value()) << remote_.Transcript();

  ASSERT_TRUE(EmitPrepareForSleep(false));
  EXPECT_TRUE(agent_.NextStartingWith("receiver reconnected: " + Socket()).has_value());
  // The first button that acts is the one pressed after the resume.
  Press("press voldown");
  EXPECT_EQ(NextButtonLine().rfind("volume down (0x03000001): set to ", 0), 0u);
}

}  // namespace
