#include "QtTickTimer.h"

#include <QMetaObject>

namespace sv {

QtTickTimer::QtTickTimer() {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (onTick_) onTick_();
  });
}

void QtTickTimer::Start(int intervalMs, std::function<void()> onTick) {
  onTick_ = std::move(onTick);
  timer_.start(intervalMs);
}

void QtTickTimer::Stop() { timer_.stop(); }

void QtTickTimer::Defer(std::function<void()> step) {
  // Qt does not fire a timer again while its timeout is being handled.
  QMetaObject::invokeMethod(&timer_, std::move(step), Qt::QueuedConnection);
}

}  // namespace sv
