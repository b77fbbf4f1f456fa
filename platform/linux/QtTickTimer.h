#pragma once

#include <QTimer>

#include "TickTimer.h"

namespace sv {

// A QTimer on the user-interface thread; it keeps firing inside QDialog::exec() and message
// boxes, which is how ticks run nested in modal windows.
class QtTickTimer final : public TickTimer {
 public:
  QtTickTimer();
  void Start(int intervalMs, std::function<void()> onTick) override;
  void Stop() override;
  void Defer(std::function<void()> step) override;

 private:
  QTimer timer_;
  std::function<void()> onTick_;
};

}  // namespace sv
