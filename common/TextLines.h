#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// The line rules of the configuration files: a line ends at CR LF or at a lone CR (a lone LF is
// part of the line), and the end of the text ends the last line.
std::vector<std::string> SplitLines(std::string_view text);

// Removes leading and trailing blanks (0x20 only; tabs and other characters stay).
std::string_view Trim(std::string_view text);

// The text after the first occurrence of `key` anywhere in `line` (exact, case-sensitive), or
// nothing when the line does not hold the key.
std::optional<std::string_view> TextAfter(std::string_view line, std::string_view key);

// The text before its first NUL character.
std::string_view CutAtNul(std::string_view text);

// Reads a file's lines one after the other; past the end every read gives nothing.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : lines_(SplitLines(text)) {}

  std::optional<std::string> Next() {
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

}  // namespace sv
