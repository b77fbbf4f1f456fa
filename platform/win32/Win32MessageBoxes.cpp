/*
 * Shows a warning box with no owner window; caption and text are converted from UTF-8 to wide
 * strings.
 */
#include "Win32MessageBoxes.h"

#include <windows.h>

#include "WideText.h"

namespace sv {

void Win32MessageBoxes::ShowWarning(std::string_view caption, std::string_view text) {
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(),
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

}  // namespace sv
