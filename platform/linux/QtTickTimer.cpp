#include "QtTickTimer.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <algorithm>
#include <utility>

namespace sv {

QtTickTimer::QtTickTimer(std::function<Clock::time_point()> now) : now_(std::move(now)) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Fired(); });
}

void QtTickTimer::Start(int intervalMs, std::function<void()> onTick) {
  onTick_ = std::move(onTick);
  interval_ = std::chrono::milliseconds(intervalMs);
  running_ = true;
  held_ = false;
  StopSleeping();
  RepeatFromNow();
}

void QtTickTimer::Stop() {
  timer_.stop();
  running_ = false;
  held_ = false;
  StopSleeping();
}

void QtTickTimer::Defer(std::function<void()> step) {
  // The next tick is armed only once the timer's handling has ended.
  QMetaObject::invokeMethod(&timer_, std::move(step), Qt::QueuedConnection);
}

void QtTickTimer::Hold() {
  if (!running_) return;
  held_ = true;
  StopSleeping();
  timer_.stop();
}

bool QtTickTimer::Resume() {
  if (!running_ || !std::exchange(held_, false)) return false;
  const bool due = now_() >= planned_;
  if (due) {
    RepeatFromNow();
  } else {
    ArmOnceFor(planned_);
  }
  return due;
}

void QtTickTimer::SleepUntilTheLoopWakes() {
  if (!running_ || held_ || wakeUp_) return;
  timer_.stop();
  // The dispatcher says "awake" after each round of handling, the one running now too; only one
  // after the loop has gone to block again means that it woke for something new.
  auto* dispatcher = QAbstractEventDispatcher::instance();
  blocked_ = false;
  goingToBlock_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &timer_,
                                   [this] { blocked_ = true; });
  wakeUp_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &timer_, [this] {
    if (blocked_) Wake();
  });
}

void QtTickTimer::Wake() {
  StopSleeping();
  // The next tick comes when it would have come had the timer not slept.
  const auto late = now_() - planned_;
  if (late > Clock::duration::zero()) planned_ += (late / interval_ + 1) * interval_;
  ArmOnceFor(planned_);
}

void QtTickTimer::StopSleeping() {
  if (!wakeUp_) return;
  QObject::disconnect(std::exchange(wakeUp_, {}));
  QObject::disconnect(std::exchange(goingToBlock_, {}));
}

void QtTickTimer::Fired() {
  const auto now = now_();
  planned_ += interval_;
  if (planned_ <= now) planned_ = now + interval_;
  auto onTick = onTick_;
  if (onTick) onTick();
  // After a one-off tick the timer repeats again, started after the handling: a modal loop
  // opened straight from a tick holds the ticks back rather than running them nested in their own
  // handling (Qt never runs a repeating timer's handling inside itself either).
  if (running_ && !held_ && !wakeUp_ && !timer_.isActive()) RepeatFromNow();
}

void QtTickTimer::RepeatFromNow() {
  planned_ = now_() + interval_;
  timer_.setSingleShot(false);
  timer_.start(interval_);
}

void QtTickTimer::ArmOnceFor(Clock::time_point when) {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - now_());
  timer_.setSingleShot(true);
  timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

}  // namespace sv
