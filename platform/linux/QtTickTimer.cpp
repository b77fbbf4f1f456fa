#include "QtTickTimer.h"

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

}  // namespace sv
