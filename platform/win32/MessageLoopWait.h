#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "Result.h"

namespace sv {

// Waits for a kernel object (an event, a process) on a thread of the system's pool and answers on
// the thread that made the wait, through a hidden message-only window: the answer comes from
// whichever message loop runs then, the program's own or a message box's, so a wait never
// blocks the user interface and a modal window never holds an answer back.
class MessageLoopWait {
 public:
  MessageLoopWait() = default;
  ~MessageLoopWait() { Cancel(); }
  MessageLoopWait(const MessageLoopWait&) = delete;
  MessageLoopWait& operator=(const MessageLoopWait&) = delete;

  // Calls `done(true)` once `object` is signalled, `done(false)` once `timeout` has passed first
  // (a negative time-out never passes). A wait already running is cancelled first. Fails with
  // the system's reason when the wait cannot be set up; `done` is then never called.
  Result<void> Start(HANDLE object, std::chrono::milliseconds timeout,
                     std::function<void(bool signalled)> done);

  // Drops the running wait: its `done` is never called. Returns once the pool has let go of it.
  void Cancel();

  bool Running() const { return pool_ != nullptr; }

 private:
  static void CALLBACK Fired(void* context, BOOLEAN timedOut);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Answer(bool signalled);

  // What the pool's thread needs to post the answer; lives as long as the wait.
  struct Ticket {
    HWND window;
    std::uint64_t id;
  };

  HANDLE pool_ = nullptr;
  Ticket ticket_{};
  std::function<void(bool)> done_;
};

}  // namespace sv
