#pragma once

#include <chrono>
#include <deque>
#include <functional>

#include "HiddenWindow.h"
#include "TickTimer.h"

namespace sv {

// SetTimer on a hidden window of the user-interface thread: its WM_TIMER comes from every message
// loop, message boxes' too. It repeats every interval; a tick more than an interval late plans
// the next ones from when it ran. A hold that ends before the next tick fell due keeps that tick
// at its planned time (a one-off timer for the time left). A sleeping timer learns through
// thread hooks that the loop took or was sent a message.
class Win32TickTimer final : public TickTimer {
 public:
  using Clock = std::chrono::steady_clock;

  Win32TickTimer();
  ~Win32TickTimer() override;

  void Start(int intervalMs, std::function<void()> onTick) override;
  void Stop() override;
  void Defer(std::function<void()> step) override;
  void Hold() override;
  bool Resume() override;
  void SleepUntilTheLoopWakes() override;

 private:
  std::optional<LRESULT> Handle(UINT message);
  void Fired();
  void RepeatFromNow();
  void ArmOnceFor(Clock::time_point when);
  void Disarm();
  void Wake();
  void StopSleeping();
  static LRESULT CALLBACK MessageTaken(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK MessageSent(int code, WPARAM wParam, LPARAM lParam);

  HiddenWindow window_;
  std::function<void()> onTick_;
  std::deque<std::function<void()>> deferred_;
  std::chrono::milliseconds interval_{0};
  Clock::time_point planned_{};
  bool running_ = false;
  bool held_ = false;
  bool armed_ = false;
  bool once_ = false;
  HHOOK taken_ = nullptr;
  HHOOK sent_ = nullptr;
};

}  // namespace sv
