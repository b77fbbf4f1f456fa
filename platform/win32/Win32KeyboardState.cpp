#include "Win32KeyboardState.h"

#include <windows.h>

#include "ExtendedKeys.h"
#include "WideText.h"

namespace sv {

std::string Win32KeyboardState::KeyName(std::uint8_t virtualKey) const {
  const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  if (scan == 0) return {};
  // The extended flag names the grey keys apart from the number pad's, which share their scan
  // codes.
  LONG keyParameter = static_cast<LONG>((scan & 0xFF) << 16);
  if (IsExtendedKey(virtualKey)) keyParameter |= 1 << 24;
  wchar_t name[64];
  const int length = GetKeyNameTextW(keyParameter, name, static_cast<int>(std::size(name)));
  return length > 0 ? Utf8FromWide(std::wstring_view(name, static_cast<std::size_t>(length)))
                    : std::string();
}

bool Win32KeyboardState::IsKeyDown(std::uint8_t virtualKey) const {
  return virtualKey != 0 && (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

}  // namespace sv
