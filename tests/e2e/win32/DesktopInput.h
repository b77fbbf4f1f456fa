#pragma once

// The system's own mouse and keyboard (SendInput) and the questions a test asks of another
// process's windows, for the end-to-end tests.
#include <windows.h>

#include <string>

#include "ChildProcess.h"
#include "WideText.h"

namespace sv::e2e {

// Puts the pointer at `at` on the screen; true once the move has arrived (it goes through the X
// server, and a click sent before would land where the pointer was).
inline bool MovePointer(POINT at) {
  SetCursorPos(at.x, at.y);
  return WaitUntil([&] {
    POINT now{};
    GetCursorPos(&now);
    return now.x == at.x && now.y == at.y;
  });
}

// A left click at `at` in `window`'s client coordinates.
inline void ClickAt(HWND window, POINT at) {
  ClientToScreen(window, &at);
  MovePointer(at);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, clicks, sizeof(INPUT));
}

inline void ClickCentre(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  ClickAt(control, {client.right / 2, client.bottom / 2});
}

// A key going down or up.
inline void Key(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof(INPUT));
}

inline void Type(WORD key) {
  Key(key, true);
  Key(key, false);
}

// A control's text, asked of it across the process boundary.
inline std::string TextOf(HWND control) {
  wchar_t text[512] = {};
  SendMessageW(control, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
  return Utf8FromWide(text);
}

// The shown top-level window of process `id` that has a control `control`; null when none.
inline HWND WindowWithControl(DWORD id, int control) {
  struct Search {
    DWORD id;
    int control;
    HWND found;
  } search{id, control, nullptr};
  EnumWindows(
      [](HWND window, LPARAM l) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s.id && IsWindowVisible(window) && GetDlgItem(window, s.control)) {
          s.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace sv::e2e
