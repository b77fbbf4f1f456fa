/*
 * Drives the periodic tick with SetTimer on a hidden window and runs deferred steps posted to that
 * same window. planned_ holds when the next tick is due. Hold kills the timer, and Resume either
 * restarts the repeat from now or arms a one-off timer for the time left. SleepUntilTheLoopWakes
 * kills the timer and installs this thread's message hooks, and the first message taken or sent
 * re-arms the timer for the next due time. The thread-local sleeping pointer lets the static hook
 * procedures reach that timer.
 */
#include "Win32TickTimer.h"

#include <algorithm>
#include <utility>

namespace sv {

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kDeferMessage = WM_APP + 2;

// The timer that sleeps on this thread, for the hooks.
thread_local Win32TickTimer* sleeping = nullptr;

UINT Milliseconds(std::chrono::steady_clock::duration time) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(time).count();
  // Clamped to SetTimer's bounds. For example, 0.4 ms rounds up to 1 and is then raised to
  // USER_TIMER_MINIMUM.
  return static_cast<UINT>(std::clamp<long long>(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
}

}  // namespace

Win32TickTimer::Win32TickTimer()
    : window_([this](UINT message, WPARAM, LPARAM) { return Handle(message); }) {}

Win32TickTimer::~Win32TickTimer() {
  // The hooks go before the timer is destroyed, so that no hook calls into a destroyed object.
  StopSleeping();
  Disarm();
}

void Win32TickTimer::Start(int intervalMs, std::function<void()> onTick) {
  onTick_ = std::move(onTick);
  interval_ = std::chrono::milliseconds(intervalMs);
  running_ = true;
  held_ = false;
  StopSleeping();
  RepeatFromNow();
}

void Win32TickTimer::Stop() {
  Disarm();
  running_ = false;
  held_ = false;
  StopSleeping();
}

void Win32TickTimer::Defer(std::function<void()> step) {
  deferred_.push_back(std::move(step));
  // One message is posted per step, and each message runs the oldest step.
  PostMessageW(window_.handle(), kDeferMessage, 0, 0);
}

void Win32TickTimer::Hold() {
  if (!running_) return;
  held_ = true;
  StopSleeping();
  Disarm();
}

bool Win32TickTimer::Resume() {
  if (!running_ || !std::exchange(held_, false)) return false;
  // True when the tick fell due during the hold, and in that case the repeating timer restarts
  // from now.
  const bool due = Clock::now() >= planned_;
  if (due) {
    RepeatFromNow();
  } else {
    ArmOnceFor(planned_);
  }
  return due;
}

void Win32TickTimer::SleepUntilTheLoopWakes() {
  // Does nothing when the timer is stopped, held, or already sleeping with hooks installed.
  if (!running_ || held_ || taken_ != nullptr) return;
  Disarm();
  sleeping = this;
  const DWORD thread = GetCurrentThreadId();
  taken_ = SetWindowsHookExW(WH_GETMESSAGE, MessageTaken, nullptr, thread);
  sent_ = SetWindowsHookExW(WH_CALLWNDPROC, MessageSent, nullptr, thread);
  // Without the hooks nothing would wake the ticks: they go on instead.
  if (taken_ == nullptr || sent_ == nullptr) Wake();
}

std::optional<LRESULT> Win32TickTimer::Handle(UINT message) {
  if (message == WM_TIMER) {
    Fired();
    return 0;
  }
  if (message == kDeferMessage) {
    if (deferred_.empty()) return 0;
    auto step = std::move(deferred_.front());
    deferred_.pop_front();
    step();
    return 0;
  }
  return std::nullopt;
}

void Win32TickTimer::Fired() {
  if (!armed_) return;  // a WM_TIMER queued before the timer was killed
  if (once_) Disarm();
  const auto now = Clock::now();
  // Example with an interval of 100 and planned_ at 1000: at 1050 the next tick is planned for
  // 1100. At 1250, 1100 is already past, so the next tick is planned for 1350.
  planned_ += interval_;
  if (planned_ <= now) planned_ = now + interval_;
  // Copied, so the tick may call Start and replace onTick_ without destroying the function that is
  // running.
  auto onTick = onTick_;
  if (onTick) onTick();
  // After a one-off tick the timer repeats again.
  if (running_ && !held_ && taken_ == nullptr && !armed_) RepeatFromNow();
}

void Win32TickTimer::RepeatFromNow() {
  planned_ = Clock::now() + interval_;
  once_ = false;
  armed_ = SetTimer(window_.handle(), kTimerId, Milliseconds(interval_), nullptr) != 0;
}

void Win32TickTimer::ArmOnceFor(Clock::time_point when) {
  once_ = true;
  armed_ = SetTimer(window_.handle(), kTimerId, Milliseconds(when - Clock::now()), nullptr) != 0;
}

void Win32TickTimer::Disarm() {
  if (armed_) KillTimer(window_.handle(), kTimerId);
  armed_ = false;
}

void Win32TickTimer::Wake() {
  StopSleeping();
  // The next tick comes when it would have come had the timer not slept.
  const auto late = Clock::now() - planned_;
  // Example with an interval of 100 and planned_ at 1000: waking at 1250 makes late 250, so
  // planned_ moves by 3 intervals to 1300.
  if (late > Clock::duration::zero()) planned_ += (late / interval_ + 1) * interval_;
  ArmOnceFor(planned_);
}

void Win32TickTimer::StopSleeping() {
  if (taken_ != nullptr) UnhookWindowsHookEx(std::exchange(taken_, nullptr));
  if (sent_ != nullptr) UnhookWindowsHookEx(std::exchange(sent_, nullptr));
  if (sleeping == this) sleeping = nullptr;
}

LRESULT CALLBACK Win32TickTimer::MessageTaken(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  // Only messages actually removed from the queue wake the timer; peeks that leave a message in
  // place are ignored.
  if (code == HC_ACTION && wParam == PM_REMOVE && sleeping != nullptr && message != nullptr) {
    sleeping->Wake();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK Win32TickTimer::MessageSent(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && sleeping != nullptr) sleeping->Wake();
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace sv
