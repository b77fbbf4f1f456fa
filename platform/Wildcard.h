#pragma once

#include <string_view>

namespace sv {

// Whether a directory entry name matches a pattern in which '*' stands for any run of
// characters and '?' for any one character; the comparison is exact otherwise.
bool WildcardMatch(std::string_view pattern, std::string_view name);

inline bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

}  // namespace sv
