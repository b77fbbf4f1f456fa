/*
 * Tests the tick timer against the thread's message loop. Ticks arrive only while the loop runs
 * and cease after Stop. Hold keeps them back, and SleepUntilTheLoopWakes pauses them until any
 * message arrives. Ticks keep coming inside a modal message box's own loop. Defer queues a step
 * that runs only after the current tick's callback has returned.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "HiddenWindow.h"
#include "MessageLoop.h"
#include "TestDesktop.h"
#include "Win32MessageBoxes.h"
#include "Win32TickTimer.h"

namespace sv {
namespace {

using std::chrono::milliseconds;

class Win32TickTimerTest : public ::testing::Test {
 protected:
  void StartCounting(int intervalMs) {
    timer.Start(intervalMs, [this] { ++ticks; });
  }
  // Runs the loop for a time in which ticks would have come.
  void RunLoopFor(milliseconds time) { Win32Pause().For(time); }

  Win32TickTimer timer;
  int ticks = 0;
};

TEST_F(Win32TickTimerTest, TicksComeFromTheLoopUntilStopped) {
  StartCounting(10);
  // Start only arms the timer; no tick arrives before the loop runs.
  EXPECT_EQ(ticks, 0);
  ASSERT_TRUE(test::RunLoopUntil([&] { return ticks >= 3; }));
  timer.Stop();
  const int stoppedAt = ticks;
  // 60 ms spans six 10 ms intervals, so any tick still scheduled after Stop would have shown.
  RunLoopFor(milliseconds(60));
  EXPECT_EQ(ticks, stoppedAt);
}

TEST_F(Win32TickTimerTest, ADeferredStepRunsOnceTheTickHasEnded) {
  std::vector<std::string> order;
  timer.Start(10, [&] {
    // Only the first tick records anything, so later ticks cannot lengthen the order.
    if (!order.empty()) return;
    order.push_back("tick");
    timer.Defer([&] { order.push_back("step"); });
    order.push_back("tick ended");
  });
  ASSERT_TRUE(test::RunLoopUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"tick", "tick ended", "step"}));
}

TEST_F(Win32TickTimerTest, AHoldKeepsTicksBackAndResumeSaysWhetherOneFellDue) {
  StartCounting(20);
  // Resume without an earlier Hold returns false.
  EXPECT_FALSE(timer.Resume()) << "nothing was held";
  ASSERT_TRUE(test::RunLoopUntil([&] { return ticks == 1; }));

  timer.Hold();
  const int heldAt = ticks;
  // 80 ms spans four 20 ms intervals, so a tick fell due while held, which Resume reports as true.
  RunLoopFor(milliseconds(80));
  EXPECT_EQ(ticks, heldAt);
  EXPECT_TRUE(timer.Resume());
  EXPECT_TRUE(test::RunLoopUntil([&] { return ticks > heldAt; }));
}

TEST_F(Win32TickTimerTest, ASleepingTimerWakesWithTheLoop) {
  StartCounting(10);
  ASSERT_TRUE(test::RunLoopUntil([&] { return ticks >= 1; }));
  timer.SleepUntilTheLoopWakes();
  const int asleepAt = ticks;
  RunLoopFor(milliseconds(60));
  EXPECT_EQ(ticks, asleepAt);

  // Any message wakes it: here one posted to another window of the thread.
  HiddenWindow other([](UINT, WPARAM, LPARAM) { return std::optional<LRESULT>(0); });
  // The posted message goes to another window of this thread, which shows that any message on the
  // thread wakes the timer.
  PostMessageW(other.handle(), WM_USER, 0, 0);
  EXPECT_TRUE(test::RunLoopUntil([&] { return ticks > asleepAt; }));
}

TEST_F(Win32TickTimerTest, TicksGoOnInsideAMessageBox) {
  if (!test::HasDesktop()) GTEST_SKIP() << "no desktop (run inside scripts/with-test-services.sh)";

  const std::string caption = "Sonavista tick test " + std::to_string(GetCurrentProcessId());
  int ticksInside = 0;
  timer.Start(20, [&] {
    // #32770 is the dialog class the message box uses. The caption is widened byte by byte, which
    // is enough because it is ASCII.
    const HWND box = FindWindowW(L"#32770", std::wstring(caption.begin(), caption.end()).c_str());
    if (box == nullptr) return;
    // The user answers after a few ticks.
    if (++ticksInside == 3) PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  Win32MessageBoxes().ShowWarning(caption, "Ticks go on while this is open.");
  // ShowWarning returns only after the posted IDOK ends the box, so three ticks ran inside its
  // loop.
  EXPECT_GE(ticksInside, 3);
}

}  // namespace
}  // namespace sv
