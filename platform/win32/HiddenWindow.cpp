/*
 * Registers the window class, creates the window and stores a pointer to this object in the
 * window's user data. The shared static WindowProc uses that pointer to reach the handler of
 * whichever window a message arrives for.
 */
#include "HiddenWindow.h"

namespace sv {

HiddenWindow::HiddenWindow(Handler handle, bool topLevel, const wchar_t* windowClassName)
    : handle_(std::move(handle)) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = windowClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly once registered
  window_ =
      CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, topLevel ? nullptr : HWND_MESSAGE,
                      nullptr, windowClass.hInstance, nullptr);
  // Messages sent during creation arrive before the pointer is set, so they go straight to
  // DefWindowProc.
  if (window_ != nullptr)
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

HiddenWindow::~HiddenWindow() {
  if (window_ != nullptr) {
    // Clearing the pointer first keeps messages sent during destruction away from this object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

LRESULT CALLBACK HiddenWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<HiddenWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && self->handle_) {
    if (auto result = self->handle_(message, wParam, lParam)) return *result;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace sv
