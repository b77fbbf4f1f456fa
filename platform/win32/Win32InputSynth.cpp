#include "Win32InputSynth.h"

#include <windows.h>

#include <vector>

#include "ExtendedKeys.h"

namespace sv {

void Win32InputSynth::SendKeys(std::span<const KeyRecord> records) {
  std::vector<INPUT> inputs;
  inputs.reserve(records.size());
  for (const KeyRecord& record : records) {
    if (record.virtualKey == 0) continue;
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = record.virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(record.virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (record.release ? KEYEVENTF_KEYUP : 0) |
                       (IsExtendedKey(record.virtualKey) ? KEYEVENTF_EXTENDEDKEY : 0);
    inputs.push_back(input);
  }
  if (!inputs.empty()) SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void Win32InputSynth::SendMouseButton(MouseButtonEvent event) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  switch (event) {
    case MouseButtonEvent::LeftDown:
      input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
      break;
    case MouseButtonEvent::LeftUp:
      input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
      break;
    case MouseButtonEvent::RightDown:
      input.mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
      break;
    case MouseButtonEvent::RightUp:
      input.mi.dwFlags = MOUSEEVENTF_RIGHTUP;
      break;
  }
  SendInput(1, &input, sizeof input);
}

Point Win32InputSynth::CursorPosition() {
  POINT position{};
  GetCursorPos(&position);
  return {position.x, position.y};
}

void Win32InputSynth::SetCursorPosition(Point position) { SetCursorPos(position.x, position.y); }

}  // namespace sv
