#pragma once

#include <string>
#include <string_view>

namespace sv {

// UTF-8 text upper-cased by the system's Unicode case mapping, so that a keyboard layout's letters
// (é, ü, ж) show as capitals too. Each system supplies this once, for its backends and for the
// simulated platform alike. Malformed UTF-8 sequences come back as U+FFFD, so the result is
// always valid UTF-8.
std::string UnicodeUpper(std::string_view text);

}  // namespace sv
