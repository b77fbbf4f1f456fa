#pragma once

#include <chrono>

#include "TickTimer.h"

namespace sv {

// A timer that ticks only when a test says so.
class SimTimer final : public TickTimer {
 public:
  void Start(int intervalMs, std::function<void()> onTick) override {
    intervalMs_ = intervalMs;
    onTick_ = std::move(onTick);
    running_ = true;
    ++starts_;
  }
  void Stop() override {
    running_ = false;
    ++stops_;
  }

  void Defer(std::function<void()> step) override { step(); }

  // One tick, when the timer runs, then the interval until the next one passes; false when the
  // timer does not run.
  bool Fire() {
    if (!running_) return false;
    auto onTick = onTick_;  // the tick may restart the timer
    onTick();
    if (onTimePassed) onTimePassed(std::chrono::milliseconds(intervalMs_));
    return true;
  }

  // Told of the simulated time that passes between ticks.
  std::function<void(std::chrono::milliseconds)> onTimePassed;

  bool running() const { return running_; }
  int intervalMs() const { return intervalMs_; }
  int starts() const { return starts_; }
  int stops() const { return stops_; }

 private:
  std::function<void()> onTick_;
  bool running_ = false;
  int intervalMs_ = 0;
  int starts_ = 0;
  int stops_ = 0;
};

}  // namespace sv
