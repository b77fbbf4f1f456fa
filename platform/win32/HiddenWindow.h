#pragma once

#include <windows.h>

#include <functional>
#include <optional>

namespace sv {

// A hidden window of the calling thread whose messages go to `handle`: a message-only window,
// or with `topLevel` a hidden top-level one, which broadcasts (WM_POWERBROADCAST) reach too.
// Returning nothing from `handle` passes the message on to DefWindowProc. `windowClass` names
// the window's class, for others to find it by.
class HiddenWindow {
 public:
  using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM, LPARAM)>;

  explicit HiddenWindow(Handler handle, bool topLevel = false,
                        const wchar_t* windowClass = L"SonavistaHiddenWindow");
  ~HiddenWindow();
  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;

  // Null when the window could not be made.
  HWND handle() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  Handler handle_;
  HWND window_ = nullptr;
};

}  // namespace sv
