#pragma once

#include <string>
#include <string_view>

namespace sv {

// Text is UTF-8 inside the programs and UTF-16 at the Windows API. Malformed input (bad UTF-8
// sequences, unpaired surrogates) converts to U+FFFD rather than failing, so a conversion
// never loses the rest of the text.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace sv
