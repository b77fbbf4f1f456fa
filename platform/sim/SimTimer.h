#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "TickTimer.h"

namespace sv {

// A timer that ticks only when a test says so.
class SimTimer final : public TickTimer {
 public:
  void Start(int intervalMs, std::function<void()> onTick) override {
    intervalMs_ = intervalMs;
    onTick_ = std::move(onTick);
    running_ = true;
    held_ = false;
    dueWhileHeld_ = false;
    asleep_ = false;
    ++starts_;
  }
  void Stop() override {
    running_ = false;
    held_ = false;
    asleep_ = false;
    ++stops_;
  }
  void Hold() override {
    if (running_) held_ = true;
    asleep_ = false;
  }
  bool Resume() override {
    if (!std::exchange(held_, false)) return false;
    return std::exchange(dueWhileHeld_, false);
  }

  void SleepUntilTheLoopWakes() override {
    if (running_ && !held_) asleep_ = true;
  }
  // What the event loop's waking does to a sleeping timer: its ticks go on.
  void LoopWakes() { asleep_ = false; }

  // As Qt's queued call: after the tick being handled, at once when none is; with
  // `stepsWaitForTheLoop`, only when RunDeferredSteps says the event loop came to them, as when
  // other events (a key that closes a message box) were queued before them.
  void Defer(std::function<void()> step) override {
    if (handlingTick_ || stepsWaitForTheLoop) {
      deferred_.push_back(std::move(step));
    } else {
      step();
    }
  }

  // One tick, when the timer runs, then the interval until the next one passes; false when the
  // timer does not run, or when a tick is being handled: Qt does not fire a timer again while
  // its timeout is handled, so a modal window opened straight from a tick holds ticks back.
  // While held, the interval passes and the tick falls due without reaching the agent; while
  // asleep, the interval passes.
  bool Fire() {
    if (!running_ || handlingTick_) return false;
    if (held_ || asleep_) {
      if (held_) dueWhileHeld_ = true;
      if (onTimePassed) onTimePassed(std::chrono::milliseconds(intervalMs_));
      return true;
    }
    auto onTick = onTick_;  // the tick may restart the timer
    handlingTick_ = true;
    onTick();
    handlingTick_ = false;
    if (!stepsWaitForTheLoop) RunDeferredSteps();
    if (onTimePassed) onTimePassed(std::chrono::milliseconds(intervalMs_));
    return true;
  }

  // Runs the deferred steps; false when none waited.
  bool RunDeferredSteps() {
    if (deferred_.empty()) return false;
    while (!deferred_.empty()) {
      auto step = std::move(deferred_.front());
      deferred_.erase(deferred_.begin());
      step();
    }
    return true;
  }

  bool stepsWaitForTheLoop = false;

  // Told of the simulated time that passes between ticks.
  std::function<void(std::chrono::milliseconds)> onTimePassed;

  bool running() const { return running_; }
  bool held() const { return held_; }
  bool asleep() const { return asleep_; }
  int intervalMs() const { return intervalMs_; }
  int starts() const { return starts_; }
  int stops() const { return stops_; }

 private:
  std::function<void()> onTick_;
  std::vector<std::function<void()>> deferred_;
  bool handlingTick_ = false;
  bool running_ = false;
  bool held_ = false;
  bool dueWhileHeld_ = false;
  bool asleep_ = false;
  int intervalMs_ = 0;
  int starts_ = 0;
  int stops_ = 0;
};

}  // namespace sv
