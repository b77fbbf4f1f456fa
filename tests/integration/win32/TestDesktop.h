#pragma once

#include <windows.h>

namespace sv::test {

// Whether Wine has a display to make windows on (scripts/with-test-services.sh gives one).
inline bool HasDesktop() {
  const HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  return true;
}

}  // namespace sv::test
