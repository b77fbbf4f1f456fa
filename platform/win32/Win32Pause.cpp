/*
 * Pumps the calling thread's messages while it waits, so that windows and timers keep working
 * during a pause. HandleWaitingMessages drains the queue without blocking, and For alternates it
 * with a wait that ends on new input or when the time runs out.
 */
#include "Win32Pause.h"

#include <windows.h>

#include <algorithm>

namespace sv {

bool HandleWaitingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

void Win32Pause::For(std::chrono::milliseconds time) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + time;
  while (HandleWaitingMessages()) {
    // Rounded up, so that less than a millisecond left still waits 1 ms instead of ending the
    // pause early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return;
    // Capped below INFINITE, which would wait forever. MWMO_INPUTAVAILABLE also returns for input
    // that is already in the queue.
    MsgWaitForMultipleObjectsEx(0, nullptr,
                                static_cast<DWORD>(std::min<long long>(left.count(), INFINITE - 1)),
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

}  // namespace sv
