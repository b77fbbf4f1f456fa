#pragma once

// Driving Win32 windows from a test as a user would: input posted to the thread's message loop,
// and what a window shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <string>

#include "Geometry.h"
#include "WideText.h"

namespace sv::testing {

// Runs the actions one after another from the thread's message loop, each once the messages
// posted before it (keys, clicks) have been handled: a thread timer's message comes only when
// no other message waits.
class InputScript {
 public:
  explicit InputScript(std::deque<std::function<void()>> steps) {
    steps_ = std::move(steps);
    Next();
  }
  // Steps left undone mean the loop they were meant for ended early.
  ~InputScript() {
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " step(s) left undone";
    steps_.clear();
  }

 private:
  static void Next() {
    if (!steps_.empty()) SetTimer(nullptr, 0, 0, &Step);
  }
  static void CALLBACK Step(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (steps_.empty()) return;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    step();
    Next();
  }
  static inline std::deque<std::function<void()>> steps_;
};

inline std::string Text(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return Utf8FromWide(text);
}

// A control's rectangle in its window's client coordinates.
inline Rect ClientRect(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Whether the control's text fits its width on one line, in the control's own font.
inline bool TextFitsWidth(HWND control) {
  wchar_t text[256] = {};
  const int length = GetWindowTextW(control, text, 256);
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous =
      SelectObject(screen, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, 0, 0};
  DrawTextW(screen, text, length, &needed, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  RECT own;
  GetClientRect(control, &own);
  return needed.right <= own.right;
}

inline void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }
// A click whose handling runs from the message loop, for a button that opens a modal window: the
// script's next step then runs in that window's loop.
inline void PostClick(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }
// A mouse button's press or release at `at` in `window`'s client coordinates.
inline void PostMouse(HWND window, UINT message, Point at, WPARAM held) {
  PostMessageW(window, message, held, MAKELPARAM(at.x, at.y));
}

// A key going down or up as the system delivers it to the focused `to`: the thread's keyboard
// state (what GetKeyState reads) changes first, then the key message comes, a system key's while
// Alt is held without Ctrl. One key per script step: the next step's state must not be seen by
// the handling of this one.
inline void PostKeyEvent(HWND to, UINT key, bool down) {
  BYTE state[256];
  GetKeyboardState(state);
  state[key] = down ? 0x80 : 0;
  SetKeyboardState(state);
  const bool altHeld = (state[VK_MENU] & 0x80) != 0;
  const bool system = (altHeld || key == VK_MENU) && !(state[VK_CONTROL] & 0x80);
  const UINT scanCode = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  LPARAM flags = 1 | (static_cast<LPARAM>(scanCode) << 16);
  if (altHeld) flags |= LPARAM{1} << 29;
  if (!down) flags |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
  const UINT message =
      down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  PostMessageW(to, message, key, flags);
}
inline void PostKey(HWND to, UINT key) {
  PostMessageW(to, WM_KEYDOWN, key, 1);
  PostMessageW(to, WM_KEYUP, key, 0xC0000001);
}

}  // namespace sv::testing
