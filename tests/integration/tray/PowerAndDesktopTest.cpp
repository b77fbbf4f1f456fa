// logind on the private system bus (python3-dbusmock's logind template) and the Qt desktop on
// the virtual display, both run under scripts/with-test-services.sh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include "../QtEvents.h"
#include "LogindPower.h"
#include "PrivateBus.h"
#include "QtDesktop.h"
#include "QtTickTimer.h"

namespace sv {
namespace {

using test::LogindMock;
using test::ProcessEventsUntil;

// Asks for the shut-down and handles events until logind has answered.
Result<void> Ask(LogindPower& power, ShutDownKind kind) {
  std::optional<Result<void>> answer;
  power.RequestShutDown(kind, [&](Result<void> given) { answer = std::move(given); });
  if (!ProcessEventsUntil([&] { return answer.has_value(); })) return Error{"no answer in time"};
  return *answer;
}

class Logind : public ::testing::Test {
 protected:
  void SetUp() override {
    SV_REQUIRE_PRIVATE_SYSTEM_BUS();
    test::TestApplication<QApplication>("PowerAndDesktopTest");
    mock.ClearCalls();
  }
  void TearDown() override {
    if (!test::OnPrivateSystemBus()) return;
    mock.SetMethod("CanPowerOff", "", "s", "ret = 'yes'");
    mock.SetMethod("PowerOff", "b", "", "");
  }

  LogindMock mock;
};

TEST_F(Logind, PrivilegeFollowsCanPowerOff) {
  LogindPower power;
  const std::pair<const char*, bool> answers[] = {
      {"yes", true}, {"challenge", true}, {"no", false}, {"na", false}};
  for (auto [answer, enabled] : answers) {
    mock.SetMethod("CanPowerOff", "", "s", QString("ret = '%1'").arg(answer));
    EXPECT_EQ(power.EnableShutdownPrivilege(), enabled) << answer;
  }
  mock.SetMethod(
      "CanPowerOff", "", "s",
      "raise dbus.exceptions.DBusException('no', name='org.freedesktop.DBus.Error.Failed')");
  EXPECT_FALSE(power.EnableShutdownPrivilege());
}

TEST_F(Logind, PowerOffIsRequestedInteractivelyAndRecorded) {
  LogindPower power;
  auto requested = Ask(power, ShutDownKind::PowerOff);
  ASSERT_TRUE(requested) << requested.error().message;
  const auto calls = mock.CallsOf("PowerOff");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 1);
  EXPECT_EQ(calls[0][0].toBool(), true);
  EXPECT_TRUE(mock.CallsOf("Halt").empty());
}

TEST_F(Logind, ARefusedRequestCarriesLogindsReason) {
  mock.SetMethod("PowerOff", "b", "",
                 "raise dbus.exceptions.DBusException('Interactive authentication required.', "
                 "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')");
  LogindPower power;
  auto requested = Ask(power, ShutDownKind::PowerOff);
  ASSERT_FALSE(requested);
  EXPECT_NE(requested.error().message.find("PowerOff"), std::string::npos);
  EXPECT_NE(requested.error().message.find("InteractiveAuthorizationRequired"), std::string::npos)
      << requested.error().message;
}

TEST_F(Logind, ShutDownWithoutPowerOffIsHalt) {
  LogindPower power;
  auto unknown = Ask(power, ShutDownKind::ShutDown);  // the template has no Halt
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().message.find("Halt"), std::string::npos) << unknown.error().message;

  mock.SetMethod("Halt", "b", "", "");
  ASSERT_TRUE(Ask(power, ShutDownKind::ShutDown));
  ASSERT_EQ(mock.CallsOf("Halt").size(), 1u);
  EXPECT_TRUE(mock.CallsOf("PowerOff").empty());
}

// Polkit may take as long as the user takes to type a password: the request returns at once and
// the answer comes through the event loop.
TEST_F(Logind, TheRequestReturnsBeforeLogindAnswers) {
  QTemporaryDir directory;
  const QString released = directory.filePath("released");
  mock.SetMethod("PowerOff", "b", "",
                 QString("import os, time\n"
                         "deadline = time.time() + 60\n"
                         "while not os.path.exists('%1') and time.time() < deadline:\n"
                         "    time.sleep(0.05)\n")
                     .arg(released));
  LogindPower power;
  std::optional<Result<void>> answer;
  power.RequestShutDown(ShutDownKind::PowerOff,
                        [&](Result<void> given) { answer = std::move(given); });
  EXPECT_FALSE(answer.has_value());
  QFile(released).open(QIODevice::WriteOnly);
  ASSERT_TRUE(ProcessEventsUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer) << answer->error().message;
  EXPECT_EQ(mock.CallsOf("PowerOff").size(), 1u);
}

TEST_F(Logind, PrepareForSleepReachesTheWatcherInOrderUntilItStops) {
  LogindPower power;
  std::vector<bool> seen;
  power.WatchSleep([&](bool suspending) { seen.push_back(suspending); });
  mock.EmitPrepareForSleep(true);
  mock.EmitPrepareForSleep(false);
  ASSERT_TRUE(ProcessEventsUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (std::vector{true, false}));

  // Once it stops watching, a signal that another watcher receives passes it by.
  power.WatchSleep({});
  LogindPower other;
  int arrived = 0;
  other.WatchSleep([&](bool) { ++arrived; });
  mock.EmitPrepareForSleep(true);
  ASSERT_TRUE(ProcessEventsUntil([&] { return arrived == 1; }));
  EXPECT_EQ(seen.size(), 2u);
}

TEST(QtDesktop, MemoryAgreesWithTheKernelsPageCount) {
  test::TestApplication<QApplication>("PowerAndDesktopTest");
  QtDesktop desktop;
  const MemoryStatus memory = desktop.Memory();
  const double pages = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  EXPECT_NEAR(static_cast<double>(memory.totalPhysicalBytes), pages, pages * 0.01);
  EXPECT_GE(memory.loadPercent, 0);
  EXPECT_LE(memory.loadPercent, 100);
}

TEST(QtDesktop, MeminfoReading) {
  struct Case {
    const char* text;
    std::optional<MemoryStatus> expected;
  };
  const Case cases[] = {
      {"MemTotal:     524288 kB\nMemFree:   1024 kB\nMemAvailable:   330302 kB\n",
       MemoryStatus{512ull << 20, 37}},
      {"MemTotal: 1000 kB\nMemAvailable: 629 kB\n", MemoryStatus{1000 * 1024, 38}},  // 62.9 % free
      {"MemTotal:1000 kB\nMemFree:  500 kB\n", MemoryStatus{1000 * 1024, 50}},       // old kernels
      {"MemFree:  500 kB\nMemAvailable: 400 kB\n", std::nullopt},
      {"MemTotal:  100 kB\nMemAvailable: 120 kB\n", MemoryStatus{100 * 1024, 0}},
      {"MemTotalX: 100 kB\nMemTotal: 200 kB\nMemAvailable: 0 kB\n", MemoryStatus{200 * 1024, 100}},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto memory = MemoryFromMeminfo(c.text);
    ASSERT_EQ(memory.has_value(), c.expected.has_value()) << c.text;
    if (!memory) continue;
    EXPECT_EQ(memory->totalPhysicalBytes, c.expected->totalPhysicalBytes) << c.text;
    EXPECT_EQ(memory->loadPercent, c.expected->loadPercent) << c.text;
  }
}

TEST(QtDesktop, ScreenIsTheVirtualDisplays) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the virtual display";
  test::TestApplication<QApplication>("PowerAndDesktopTest");
  QtDesktop desktop;
  const ScreenSize screen = desktop.Screen();
  EXPECT_EQ(screen.width, 1280);
  EXPECT_EQ(screen.height, 1024);
  EXPECT_GT(desktop.DotsPerInch(), 0);
}
}  // namespace
}  // namespace sv

namespace sv {
namespace {

// A modal window's event loop, open for `length`.
void RunModalLoop(std::chrono::milliseconds length) {
  QEventLoop modal;
  QTimer::singleShot(length, &modal, &QEventLoop::quit);
  modal.exec();
}

// The shut-down confirmation and the About window are opened by a tick (the power key) or
// inside the tray's handlers, and the remote must keep working in them: further ticks have to
// arrive inside a modal loop that a tick opened from a step it deferred.
TEST(QtTickTimer, TicksKeepComingInsideAModalLoopThatATickOpenedFromADeferredStep) {
  test::TestApplication<QApplication>("PowerAndDesktopTest");
  QtTickTimer timer;
  int ticks = 0;
  int nestedTicks = 0;
  bool inside = false;
  timer.Start(10, [&] {
    ++ticks;
    if (inside) {
      ++nestedTicks;
      return;
    }
    if (ticks > 1) return;
    inside = true;
    timer.Defer([&] {
      RunModalLoop(std::chrono::milliseconds(200));
      inside = false;
    });
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return ticks > 1 && !inside; }));
  timer.Stop();
  EXPECT_GE(nestedTicks, 5);
}

// A modal loop opened straight from a tick, not from a deferred step, holds the ticks back: no
// tick runs inside the handling of another, whether the timer was repeating or had just made a
// one-off tick after a short hold.
TEST(QtTickTimer, NoTickRunsInsideAModalLoopThatATickOpenedItself) {
  test::TestApplication<QApplication>("PowerAndDesktopTest");
  QtTickTimer timer;
  int ticks = 0;
  int nestedTicks = 0;
  bool inside = false;
  auto openModalLoop = [&] {
    inside = true;
    RunModalLoop(std::chrono::milliseconds(100));
    inside = false;
  };
  timer.Start(10, [&] {
    ++ticks;
    if (inside) {
      ++nestedTicks;
    } else if (ticks == 2) {
      openModalLoop();  // the timer repeating
    } else if (ticks == 3) {
      timer.Hold();
      QTimer::singleShot(1, [&] { timer.Resume(); });  // before the next tick falls due
    } else if (ticks == 4) {
      openModalLoop();  // a one-off tick
    }
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return ticks >= 6; }));
  timer.Stop();
  EXPECT_EQ(nestedTicks, 0);
}

// Ticks held while a read waits: none comes meanwhile, Resume tells that one fell due, and the
// ticks go on afterwards.
TEST(QtTickTimer, HeldTicksDoNotComeAndResumeSaysThatOneFellDue) {
  test::TestApplication<QApplication>("PowerAndDesktopTest");
  QtTickTimer timer;
  int ticks = 0;
  timer.Start(10, [&] {
    if (++ticks == 1) timer.Hold();
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return ticks == 1; }));
  ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(timer.Resume());
  EXPECT_FALSE(timer.Resume());  // no longer held
  EXPECT_TRUE(ProcessEventsUntil([&] { return ticks >= 4; }));
  timer.Stop();
}

// The tick timer on a clock of the test's own: the grid is planned on it, while Qt's timers wait
// in real time for what it says. Qt runs timers that are due in the order they fell due, so that
// a tick armed for a short wait comes before a timer armed later for a longer one, however slow
// the machine is.
struct TestClock {
  QtTickTimer::Clock::time_point now{};
  std::function<QtTickTimer::Clock::time_point()> Reader() {
    return [this] { return now; };
  }
};

// A hold that ends before the next tick fell due leaves that tick at its planned time, rather
// than an interval after the hold ended.
TEST(QtTickTimer, AShortHoldKeepsTheNextTickAtItsPlannedTime) {
  using std::chrono::milliseconds;
  test::TestApplication<QApplication>("PowerAndDesktopTest");
  TestClock clock;
  QtTickTimer timer(clock.Reader());
  std::optional<bool> resumed;
  std::optional<bool> secondCameFirst;
  bool intervalPassed = false;
  int ticks = 0;
  timer.Start(400, [&] {
    if (++ticks == 1) {  // at 0 on the test's clock: the next is planned for 800
      timer.Hold();
      QTimer::singleShot(0, [&] {
        clock.now += milliseconds(790);
        resumed = timer.Resume();
        // An interval from here on, as a hold that started the interval again would wait.
        QTimer::singleShot(400, [&] { intervalPassed = true; });
      });
    } else if (ticks == 2) {
      secondCameFirst = !intervalPassed;
    }
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return secondCameFirst.has_value(); }));
  timer.Stop();
  EXPECT_EQ(resumed, false);
  EXPECT_EQ(secondCameFirst, true) << "the tick waited an interval after the hold";
}

// A sleeping timer ticks again only once the event loop has woken (here for another timer), and
// then at a time on its grid.
TEST(QtTickTimer, ASleepingTimerTicksAgainOnceTheLoopWokeAndOnItsGrid) {
  using std::chrono::milliseconds;
  test::TestApplication<QApplication>("PowerAndDesktopTest");
  TestClock clock;
  QtTickTimer timer(clock.Reader());
  // A loop that blocks while it waits: the timer learns of its waking from the dispatcher.
  QEventLoop loop;
  std::optional<int> ticksWhenWoken;
  std::optional<bool> secondCameFirst;
  bool intervalPassed = false;
  int ticks = 0;
  timer.Start(100, [&] {
    if (++ticks == 1) {  // at 0 on the test's clock: the next is planned for 200
      timer.SleepUntilTheLoopWakes();
      clock.now += milliseconds(290);  // the grid's next slot is at 300
      // Woken after more than an interval: the timer must not have ticked meanwhile.
      QTimer::singleShot(250, [&] {
        ticksWhenWoken = ticks;
        // An interval from here on, as a timer that started its grid again would wait.
        QTimer::singleShot(100, [&] { intervalPassed = true; });
      });
    } else if (ticks == 2) {
      secondCameFirst = !intervalPassed;
      loop.quit();
    }
  });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  timer.Stop();
  ASSERT_TRUE(secondCameFirst.has_value()) << "no second tick";
  EXPECT_EQ(ticksWhenWoken, 1);
  EXPECT_EQ(secondCameFirst, true) << "the tick waited an interval after the loop woke";
}

}  // namespace
}  // namespace sv
