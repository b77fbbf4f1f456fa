/*
 * Splits text into lines and trims and cuts it for the file readers. Each returned view is a
 * substring of the text given, so that text must outlive the view.
 */
#include "TextLines.h"

namespace sv {

std::optional<std::string_view> LineReader::Next() {
  if (rest_.empty()) return std::nullopt;
  std::size_t end = 0;
  while (end < rest_.size() && rest_[end] != '\r' && rest_[end] != '\n') ++end;
  std::string_view line = rest_.substr(0, end);
  std::size_t next = end;
  if (next < rest_.size()) {
    // A CR LF pair ends one line, while a lone CR or LF each end a line of their own: "a\r\rb"
    // gives "a", "", "b".
    const bool crLf = rest_[next] == '\r' && next + 1 < rest_.size() && rest_[next + 1] == '\n';
    next += crLf ? 2 : 1;
  }
  rest_.remove_prefix(next);
  return line;
}

std::string_view Trim(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::optional<std::string_view> TextAfter(std::string_view line, std::string_view key) {
  auto at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at + key.size());
}

std::string_view CutAtNul(std::string_view text) {
  auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

}  // namespace sv
