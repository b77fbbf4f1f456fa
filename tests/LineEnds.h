#pragma once

#include <cstddef>
#include <string>

// `text`, written with CR LF line ends, as an editor that writes other ones leaves it: the end of
// line N (from 0) becomes lineEnd(N).
template <typename LineEnd>
std::string WithLineEnds(const std::string& text, LineEnd lineEnd) {
  std::string edited;
  std::size_t start = 0;
  std::size_t line = 0;
  for (auto end = text.find("\r\n"); end != std::string::npos;
       start = end + 2, end = text.find("\r\n", start)) {
    edited += text.substr(start, end - start) + lineEnd(line++);
  }
  return edited + text.substr(start);
}
