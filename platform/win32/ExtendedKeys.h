#pragma once

#include <windows.h>

#include <cstdint>

namespace sv {

// Keys whose scan code comes with the E0 prefix: they share the bare code with a key of the
// number pad, which tells them apart only by the extended flag.
inline bool IsExtendedKey(std::uint8_t virtualKey) {
  switch (virtualKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_SNAPSHOT:
      return true;
    default:
      return false;
  }
}

}  // namespace sv
