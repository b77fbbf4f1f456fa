#pragma once

#include <QTimer>
#include <chrono>

#include "TickTimer.h"

namespace sv {

// A timer on the user-interface thread; it keeps firing inside QDialog::exec() and message
// boxes, which is how ticks run nested in modal windows. Each tick is armed for its planned time
// on a fixed grid (the start plus whole intervals), so a held or late tick shifts none after it;
// one more than an interval late starts the grid again from when it ran.
class QtTickTimer final : public TickTimer {
 public:
  QtTickTimer();
  void Start(int intervalMs, std::function<void()> onTick) override;
  void Stop() override;
  void Defer(std::function<void()> step) override;
  void Hold() override;
  bool Resume() override;

 private:
  using Clock = std::chrono::steady_clock;
  void Fired();
  void ArmFor(Clock::time_point when);

  QTimer timer_;
  std::function<void()> onTick_;
  std::chrono::milliseconds interval_{0};
  Clock::time_point planned_{};
  bool running_ = false;
  bool held_ = false;
};

}  // namespace sv
