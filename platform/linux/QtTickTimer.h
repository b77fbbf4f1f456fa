#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

#include "TickTimer.h"

namespace sv {

// A timer on the user-interface thread; it keeps firing inside QDialog::exec() and message
// boxes, which is how ticks run nested in modal windows. It repeats on a fixed grid (the start
// plus whole intervals), so a late tick shifts none after it; one more than an interval late
// starts the grid again from when it ran. A hold that ends before the next tick fell due keeps
// that tick at its planned time (a one-off wait for it), and the timer repeats from when it ran.
// Repeating rather than arming each tick spares the event loop a timer's set-up per tick. A
// sleeping timer learns from the event loop's dispatcher when the loop woke up.
class QtTickTimer final : public TickTimer {
 public:
  using Clock = std::chrono::steady_clock;
  // `now` reads the clock the grid is planned on (the tests' own in tests); Qt's timers wait in
  // real time for what it says.
  explicit QtTickTimer(std::function<Clock::time_point()> now = Clock::now);
  void Start(int intervalMs, std::function<void()> onTick) override;
  void Stop() override;
  void Defer(std::function<void()> step) override;
  void Hold() override;
  bool Resume() override;
  void SleepUntilTheLoopWakes() override;

 private:
  void Fired();
  // Ticks every interval from now on.
  void RepeatFromNow();
  // One tick at `when`.
  void ArmOnceFor(Clock::time_point when);
  void Wake();
  // Ends a sleep without arming the timer.
  void StopSleeping();

  std::function<Clock::time_point()> now_;
  QTimer timer_;
  std::function<void()> onTick_;
  std::chrono::milliseconds interval_{0};
  Clock::time_point planned_{};
  bool running_ = false;
  bool held_ = false;
  QMetaObject::Connection goingToBlock_;
  QMetaObject::Connection wakeUp_;
  bool blocked_ = false;
};

}  // namespace sv
