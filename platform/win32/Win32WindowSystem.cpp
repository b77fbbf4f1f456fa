#include "Win32WindowSystem.h"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "WideText.h"

namespace sv {

namespace {

constexpr std::chrono::milliseconds kFocusPoll{5};

HWND ToHandle(WindowId window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

WindowId ToId(HWND window) {
  return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
}

std::string TitleOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, title.data(), length + 1);
  title.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return Utf8FromWide(title);
}

std::string ClassOf(HWND window) {
  wchar_t name[256];  // the longest class name Windows allows
  const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return length > 0 ? Utf8FromWide(std::wstring_view(name, static_cast<std::size_t>(length)))
                    : std::string();
}

}  // namespace

std::vector<WindowId> Win32WindowSystem::TopLevelWindows() {
  std::vector<WindowId> windows;
  EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<WindowId>*>(list)->push_back(ToId(window));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

std::optional<WindowFacts> Win32WindowSystem::Describe(WindowId window) {
  const HWND handle = ToHandle(window);
  if (window == 0 || !IsWindow(handle)) return std::nullopt;
  WindowFacts facts;
  facts.hasParent = GetWindow(handle, GW_OWNER) != nullptr;
  facts.visible = IsWindowVisible(handle) != 0;
  facts.enabled = IsWindowEnabled(handle) != 0;
  facts.title = TitleOf(handle);
  facts.className = ClassOf(handle);
  // Gone while it was asked about: its answers are empty, not its own.
  if (!IsWindow(handle)) return std::nullopt;
  return facts;
}

WindowId Win32WindowSystem::FindByTitle(std::string_view title) {
  for (WindowId window : TopLevelWindows()) {
    if (TitleOf(ToHandle(window)) == title) return window;
  }
  return 0;
}

std::optional<bool> Win32WindowSystem::IsMinimised(WindowId window) {
  const HWND handle = ToHandle(window);
  if (window == 0 || !IsWindow(handle)) return std::nullopt;
  return IsIconic(handle) != 0;
}

void Win32WindowSystem::Restore(WindowId window) {
  if (window != 0) ShowWindow(ToHandle(window), SW_RESTORE);
}

void Win32WindowSystem::Activate(WindowId window) {
  const HWND handle = ToHandle(window);
  if (window == 0 || !IsWindow(handle)) return;
  if (SetForegroundWindow(handle) && GetForegroundWindow() == handle) return;
  const DWORD ours = GetCurrentThreadId();
  const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const bool joined =
      foreground != 0 && foreground != ours && AttachThreadInput(ours, foreground, TRUE);
  BringWindowToTop(handle);
  SetForegroundWindow(handle);
  if (joined) AttachThreadInput(ours, foreground, FALSE);
}

bool Win32WindowSystem::HasFocus(WindowId window) {
  const HWND handle = ToHandle(window);
  if (window == 0) return false;
  const HWND foreground = GetForegroundWindow();
  return foreground != nullptr &&
         (foreground == handle || GetAncestor(foreground, GA_ROOTOWNER) == handle);
}

bool Win32WindowSystem::WaitForFocus(WindowId window, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (HasFocus(window)) return true;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kFocusPoll));
  }
}

}  // namespace sv
