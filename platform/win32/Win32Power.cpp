/*
 * Handles shutdown requests and sleep notices through one hidden window. RequestShutDown calls
 * ExitWindowsEx at once, stores the result together with the callback and posts a message, so the
 * callback runs later from the window's message handling. The same handler turns the
 * WM_POWERBROADCAST suspend and resume notices into one handler call per change of state, tracked
 * in suspended_.
 */
#include "Win32Power.h"

#include <utility>

#include "SystemError.h"
#include "UniqueHandle.h"

namespace sv {

namespace {

constexpr UINT kAnswerMessage = WM_APP + 3;

}  // namespace

Win32Power::Win32Power()
    : window_([this](UINT message, WPARAM wParam, LPARAM) { return Handle(message, wParam); },
              true) {}

bool Win32Power::EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  // Owns the token from here on, so the handle is closed on every return below.
  const UniqueHandle owned(token);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
    return false;
  }
  // Succeeds also when the privilege is not the user's: only the last error tells.
  return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
         GetLastError() == ERROR_SUCCESS;
}

void Win32Power::RequestShutDown(ShutDownKind kind, std::function<void(Result<void>)> answered) {
  const UINT how = kind == ShutDownKind::PowerOff ? EWX_POWEROFF : EWX_SHUTDOWN;
  Result<void> answer;
  if (!ExitWindowsEx(how, SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_FLAG_PLANNED)) {
    answer = Error{"the system refused to shut down: " + SystemMessage(GetLastError())};
  }
  answers_.emplace_back(std::move(answer), std::move(answered));
  PostMessageW(window_.handle(), kAnswerMessage, 0, 0);
}

void Win32Power::WatchSleep(std::function<void(bool suspending)> handler) {
  sleepHandler_ = std::move(handler);
}

std::optional<LRESULT> Win32Power::Handle(UINT message, WPARAM wParam) {
  if (message == kAnswerMessage) {
    // Swapped out first, so a callback that requests another shutdown queues it for the next
    // message instead of changing the vector being walked.
    auto answers = std::exchange(answers_, {});
    for (auto& [answer, answered] : answers) {
      if (answered) answered(answer);
    }
    return 0;
  }
  if (message != WM_POWERBROADCAST) return std::nullopt;
  const bool suspending = wParam == PBT_APMSUSPEND;
  const bool resuming = wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND;
  // Example: a suspend sets suspended_ and calls the handler with true. The automatic resume then
  // calls it with false, and the second resume finds suspended_ false and is ignored.
  if ((suspending && !suspended_) || (resuming && suspended_)) {
    suspended_ = suspending;
    if (sleepHandler_) sleepHandler_(suspending);
  }
  // Every power broadcast is answered TRUE, including the kinds ignored here.
  return TRUE;
}

}  // namespace sv
