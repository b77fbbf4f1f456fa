/*
 * These tests cover the text helpers. LineReader hands out lines one at a time as views into the
 * text, ending a line at CRLF, a lone CR or a lone LF. Trim removes spaces only. TextAfter returns
 * what follows the first exact occurrence of a key. CutAtNul keeps the text before the first NUL.
 */
#include <gtest/gtest.h>

#include "TextLines.h"

namespace sv {
namespace {

using Lines = std::vector<std::string_view>;

// Reads until Next gives no value, collecting every line.
Lines ReadLines(std::string_view text) {
  Lines lines;
  LineReader reader(text);
  while (auto line = reader.Next()) lines.push_back(*line);
  return lines;
}

TEST(LineReader, EndsLinesAtCrLfLoneCrOrLoneLf) {
  struct Case {
    std::string_view text;
    Lines lines;
  };
  // A final line end does not add an empty line, and trailing blanks are kept. "\r\r\n" is a lone
  // CR followed by a CRLF, so it yields one empty line; "\n\r" likewise yields an empty line
  // between two lone ends.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\ntwo\r\nthree\rfour", {"one", "two", "three", "four"}},
      {"\r\n\r\nlast", {"", "", "last"}},
      {"\n\nlast\n", {"", "", "last"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"trailing  \n", {"trailing  "}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadLines(c.text), c.lines) << c.text;
}

TEST(LineReader, GivesViewsIntoTheTextAndCopiesReadOnIndependently) {
  const std::string text = "one\ntwo\nthree";
  LineReader reader(text);
  auto first = reader.Next();
  ASSERT_TRUE(first);
  // The first line starts at the text's own first byte, so it is a view and not a copy.
  EXPECT_EQ(first->data(), text.data());
  // A copied reader keeps its own position: reading ahead on the copy does not move the original.
  LineReader ahead = reader;
  EXPECT_EQ(ahead.Next(), "two");
  EXPECT_EQ(ahead.Next(), "three");
  EXPECT_FALSE(ahead.Next());
  EXPECT_EQ(reader.Next(), "two");
}

TEST(Trim, RemovesOnlyBlanks) {
  EXPECT_EQ(Trim("  App  "), "App");
  // Tabs count as text, so only the outer space is removed.
  EXPECT_EQ(Trim("\tApp\t "), "\tApp\t");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(Trim(""), "");
}

TEST(TextAfter, FindsTheKeyAnywhereAndCaseSensitively) {
  EXPECT_EQ(TextAfter("000App_Name = VLC", "App_Name = "), "VLC");
  // Only the first occurrence of the key counts; everything after it, a second key included, is
  // returned.
  EXPECT_EQ(TextAfter("x App_Name = a App_Name = b", "App_Name = "), "a App_Name = b");
  EXPECT_FALSE(TextAfter("000app_name = VLC", "App_Name = "));
  // The key must match exactly, including its trailing space.
  EXPECT_FALSE(TextAfter("App_Name =VLC", "App_Name = "));
}

TEST(CutAtNul, KeepsTheTextBeforeTheFirstNul) {
  EXPECT_EQ(CutAtNul(std::string_view("vlc\0junk", 8)), "vlc");
  EXPECT_EQ(CutAtNul("vlc"), "vlc");
}

}  // namespace
}  // namespace sv
