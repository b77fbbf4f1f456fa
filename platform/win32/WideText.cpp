/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page functions, each in two passes: the
 * first measures the output, the second fills a string of exactly that size.
 */
#include "WideText.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace sv {

namespace {

// The API takes lengths as int, so any size above INT_MAX throws length_error.
int ApiLength(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX))
    throw std::length_error("text too long for Windows");
  return static_cast<int>(size);
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  // Empty input returns at once, because the API fails when it is given a length of zero.
  if (text.empty()) return {};
  const int length = ApiLength(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = ApiLength(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace sv
