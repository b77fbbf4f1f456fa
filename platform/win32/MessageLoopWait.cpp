#include "MessageLoopWait.h"

#include <unordered_map>
#include <utility>

#include "SystemError.h"

namespace sv {

namespace {

constexpr UINT kAnswerMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"SonavistaMessageLoopWait";

// The waits of this thread that have not answered yet, by ticket: an answer posted for a wait
// that was cancelled meanwhile finds nothing here and is dropped.
thread_local std::unordered_map<std::uint64_t, MessageLoopWait*> running;
thread_local std::uint64_t lastId = 0;
thread_local HWND threadWindow = nullptr;

}  // namespace

Result<void> MessageLoopWait::Start(HANDLE object, std::chrono::milliseconds timeout,
                                    std::function<void(bool signalled)> done) {
  Cancel();
  if (threadWindow == nullptr) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when another thread registered it
    threadWindow = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   windowClass.hInstance, nullptr);
    if (threadWindow == nullptr) return LastError("cannot make the window for", "waits");
  }
  ticket_ = Ticket{threadWindow, ++lastId};
  done_ = std::move(done);
  const DWORD milliseconds = timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count());
  if (!RegisterWaitForSingleObject(&pool_, object, Fired, &ticket_, milliseconds,
                                   WT_EXECUTEONLYONCE)) {
    pool_ = nullptr;
    done_ = nullptr;
    return LastError("cannot wait for", "an object");
  }
  running[ticket_.id] = this;
  return {};
}

void MessageLoopWait::Cancel() {
  if (pool_ == nullptr) return;
  running.erase(ticket_.id);
  // Waits for a callback in progress, so that the ticket outlives every use of it.
  UnregisterWaitEx(std::exchange(pool_, nullptr), INVALID_HANDLE_VALUE);
  done_ = nullptr;
}

void CALLBACK MessageLoopWait::Fired(void* context, BOOLEAN timedOut) {
  const Ticket& ticket = *static_cast<Ticket*>(context);
  PostMessageW(ticket.window, kAnswerMessage, static_cast<WPARAM>(ticket.id), timedOut ? 0 : 1);
}

LRESULT CALLBACK MessageLoopWait::WindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message != kAnswerMessage) return DefWindowProcW(window, message, wParam, lParam);
  const auto found = running.find(static_cast<std::uint64_t>(wParam));
  if (found != running.end()) found->second->Answer(lParam != 0);
  return 0;
}

void MessageLoopWait::Answer(bool signalled) {
  auto done = std::move(done_);
  Cancel();
  // Last: `done` may start another wait, or destroy this one.
  done(signalled);
}

}  // namespace sv
