#include "QtTickTimer.h"

namespace sv {

QtTickTimer::QtTickTimer() {
  timer_.setTimerType(Qt::PreciseTimer);
  // Qt does not fire a timer again while its timeout is being handled, and a tick may open a
  // modal window: so each tick runs as a posted call, once the timer's own handling has ended.
  QObject::connect(
      &timer_, &QTimer::timeout, &timer_,
      [this] {
        if (onTick_ && timer_.isActive()) onTick_();
      },
      Qt::QueuedConnection);
}

void QtTickTimer::Start(int intervalMs, std::function<void()> onTick) {
  onTick_ = std::move(onTick);
  timer_.start(intervalMs);
}

void QtTickTimer::Stop() { timer_.stop(); }

}  // namespace sv
