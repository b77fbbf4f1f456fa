#include "QtTickTimer.h"

#include <QMetaObject>
#include <algorithm>

namespace sv {

QtTickTimer::QtTickTimer() {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Fired(); });
}

void QtTickTimer::Start(int intervalMs, std::function<void()> onTick) {
  onTick_ = std::move(onTick);
  interval_ = std::chrono::milliseconds(intervalMs);
  running_ = true;
  held_ = false;
  planned_ = Clock::now() + interval_;
  ArmFor(planned_);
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
  const auto now = Clock::now();
  const bool due = now >= planned_;
  if (due) planned_ = now + interval_;
  ArmFor(planned_);
  return due;
}

void QtTickTimer::Fired() {
  const auto now = Clock::now();
  planned_ += interval_;
  if (planned_ <= now) planned_ = now + interval_;
  // Armed after the handling, as a periodic timer would be: a modal loop opened straight from a
  // tick holds the ticks back rather than running them nested in their own handling.
  auto onTick = onTick_;
  if (onTick) onTick();
  if (running_ && !held_ && !timer_.isActive()) ArmFor(planned_);
}

void QtTickTimer::ArmFor(Clock::time_point when) {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
  timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

}  // namespace sv
