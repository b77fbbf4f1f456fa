#include "QtTickTimer.h"

#include <QMetaObject>
#include <algorithm>

namespace sv {

QtTickTimer::QtTickTimer() {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Fired(); });
}

void QtTickTimer::Start(int intervalMs, std::function<void()> onTick) {
  onTick_ = std::move(onTick);
  interval_ = std::chrono::milliseconds(intervalMs);
  running_ = true;
  held_ = false;
  RepeatFromNow();
}

void QtTickTimer::Stop() {
  timer_.stop();
  running_ = false;
  held_ = false;
}

void QtTickTimer::Defer(std::function<void()> step) {
  // The next tick is armed only once the timer's handling has ended.
  QMetaObject::invokeMethod(&timer_, std::move(step), Qt::QueuedConnection);
}

void QtTickTimer::Hold() {
  if (!running_) return;
  held_ = true;
  timer_.stop();
}

bool QtTickTimer::Resume() {
  if (!running_ || !std::exchange(held_, false)) return false;
  const bool due = Clock::now() >= planned_;
  if (due) {
    RepeatFromNow();
  } else {
    ArmOnceFor(planned_);
  }
  return due;
}

void QtTickTimer::Fired() {
  const auto now = Clock::now();
  planned_ += interval_;
  if (planned_ <= now) planned_ = now + interval_;
  auto onTick = onTick_;
  if (onTick) onTick();
  // After a one-off tick the timer repeats again, started after the handling: a modal loop
  // opened straight from a tick holds the ticks back rather than running them nested in their own
  // handling (Qt never runs a repeating timer's handling inside itself either).
  if (running_ && !held_ && !timer_.isActive()) RepeatFromNow();
}

void QtTickTimer::RepeatFromNow() {
  planned_ = Clock::now() + interval_;
  timer_.setSingleShot(false);
  timer_.start(interval_);
}

void QtTickTimer::ArmOnceFor(Clock::time_point when) {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
  timer_.setSingleShot(true);
  timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

}  // namespace sv
