#pragma once

#include <optional>
#include <string_view>

namespace sv {

// Removes leading and trailing blanks (0x20 only; tabs and other characters stay).
std::string_view Trim(std::string_view text);

// The text after the first occurrence of `key` anywhere in `line` (exact, case-sensitive), or
// nothing when the line does not hold the key.
std::optional<std::string_view> TextAfter(std::string_view line, std::string_view key);

// The text before its first NUL character.
std::string_view CutAtNul(std::string_view text);

// Reads a text's lines one after the other, each found only when asked for and given as a view
// into the text, which must outlive the reader. A line ends at CR LF, at a lone CR or at a lone
// LF (files edited by hand on Linux have LF), and the end of the text ends the last line; past
// the end every read gives nothing. Copies are cheap and read on independently.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  std::optional<std::string_view> Next();

 private:
  std::string_view rest_;
};

}  // namespace sv
