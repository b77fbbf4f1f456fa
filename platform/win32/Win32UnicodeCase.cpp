#include <windows.h>

#include "UnicodeCase.h"
#include "WideText.h"

namespace sv {

std::string UnicodeUpper(std::string_view text) {
  const std::wstring wide = WideFromUtf8(text);
  if (wide.empty()) return {};
  // Linguistic casing follows the user's locale (the Turkish dotted I), as Windows programs do.
  const DWORD flags = LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING;
  const int length = static_cast<int>(wide.size());
  const int size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.data(), length, nullptr, 0,
                                 nullptr, nullptr, 0);
  if (size <= 0) return Utf8FromWide(wide);
  std::wstring upper(static_cast<std::size_t>(size), L'\0');
  LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.data(), length, upper.data(), size, nullptr,
                nullptr, 0);
  return Utf8FromWide(upper);
}

}  // namespace sv
