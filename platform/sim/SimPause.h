#pragma once

#include <functional>

#include "Pause.h"

namespace sv {

// Counts the pauses and the time they would have taken. While a pause lasts, an optional action
// runs in its place, as the user and the event loop would act meanwhile.
class SimPause final : public Pause {
 public:
  void For(std::chrono::milliseconds time) override {
    ++count_;
    total_ += time;
    if (whilePaused_) whilePaused_();
  }

  void WhilePaused(std::function<void()> action) { whilePaused_ = std::move(action); }
  int count() const { return count_; }
  std::chrono::milliseconds total() const { return total_; }

 private:
  int count_ = 0;
  std::chrono::milliseconds total_{0};
  std::function<void()> whilePaused_;
};

}  // namespace sv
