/*
 * Turns Windows error codes into readable text: the system's message with its trailing line
 * breaks, spaces and full stops cut off, or the code in hexadecimal when the system has none.
 */
#include "SystemError.h"

#include <cstdio>

#include "WideText.h"

namespace sv {

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  // A message ending in ".\r\n" loses all three of those characters.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (!message.empty()) return Utf8FromWide(message);
  char text[32];
  std::snprintf(text, sizeof text, "error 0x%08lX", static_cast<unsigned long>(code));
  return text;
}

Error LastError(std::string_view what, std::string_view path) {
  // Taken before anything else runs, so that no later call can overwrite it.
  const DWORD code = GetLastError();
  return Error{std::string(what) + " " + std::string(path) + ": " + SystemMessage(code)};
}

}  // namespace sv
