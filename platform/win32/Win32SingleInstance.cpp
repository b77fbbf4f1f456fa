/*
 * Keeps one instance per name within the session and lets a later instance bring the first one
 * forward. Claim creates a named mutex and keeps its handle for the object's lifetime; finding the
 * mutex already there means another process holds the name. The holder makes a message-only window
 * titled with the name. AskHolderForward finds that window, sends it the registered message and
 * counts a reply of 1 as success.
 */
#include "Win32SingleInstance.h"

#include "SystemError.h"
#include "WideText.h"

namespace sv {

namespace {

constexpr wchar_t kAnswerClass[] = L"SonavistaInstance";

UINT ForwardMessage() {
  // Registered once per process on first use, and the same string gives the same message number in
  // every process.
  static const UINT message = RegisterWindowMessageW(L"Sonavista.ComeForward");
  return message;
}

std::wstring MutexName(std::string_view name) { return L"Local\\Sonavista." + WideFromUtf8(name); }

// The holder's answering window; null when it has none.
HWND AnswererOf(std::string_view name) {
  return FindWindowExW(HWND_MESSAGE, nullptr, kAnswerClass, WideFromUtf8(name).c_str());
}

}  // namespace

ClaimResult Win32SingleInstance::Claim(std::string_view name) {
  UniqueHandle mutex(CreateMutexW(nullptr, FALSE, MutexName(name).c_str()));
  // Read right after the call, because CreateMutexW reports an existing mutex only through the
  // last error while still returning a handle.
  const DWORD error = GetLastError();
  if (!mutex.valid()) {
    return {ClaimResult::Outcome::kImpossible,
            "cannot make the lock of " + std::string(name) + ": " + SystemMessage(error)};
  }
  // The pid is added only when the holder's window is found; otherwise the reason is just "already
  // running".
  if (error == ERROR_ALREADY_EXISTS) {
    std::string reason = "already running";
    DWORD holder = 0;
    if (const HWND answerer = AnswererOf(name);
        answerer != nullptr && GetWindowThreadProcessId(answerer, &holder) != 0) {
      reason += " (pid " + std::to_string(holder) + ")";
    }
    return {ClaimResult::Outcome::kHeldElsewhere, reason};
  }
  mutexes_.push_back(std::move(mutex));
  return {};
}

void Win32SingleInstance::AnswerForwardRequests(std::string_view name,
                                                std::function<void()> comeForward) {
  auto answerer = std::make_unique<HiddenWindow>(
      [comeForward = std::move(comeForward)](UINT message, WPARAM,
                                             LPARAM) -> std::optional<LRESULT> {
        if (message != ForwardMessage()) return std::nullopt;
        comeForward();
        return 1;
      },
      false, kAnswerClass);
  // If the window could not be made, nothing answers, and AskHolderForward in another process
  // returns false.
  if (answerer->handle() == nullptr) return;
  SetWindowTextW(answerer->handle(), WideFromUtf8(name).c_str());
  answerers_.push_back(std::move(answerer));
}

bool Win32SingleInstance::AskHolderForward(std::string_view name) {
  const HWND answerer = AnswererOf(name);
  if (answerer == nullptr) return false;
  DWORD holder = 0;
  // The holder may take the foreground only if this process allows it, so the permission is given
  // before sending.
  if (GetWindowThreadProcessId(answerer, &holder) != 0) AllowSetForegroundWindow(holder);
  DWORD_PTR answer = 0;
  // Waits at most 2 seconds and gives up at once on a hung holder. Only a reply of 1, which the
  // answerer returns, counts as success.
  return SendMessageTimeoutW(answerer, ForwardMessage(), 0, 0, SMTO_ABORTIFHUNG, 2000, &answer) &&
         answer == 1;
}

}  // namespace sv
