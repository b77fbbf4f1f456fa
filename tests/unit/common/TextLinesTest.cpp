#include <gtest/gtest.h>

#include "TextLines.h"

namespace sv {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLines, EndsLinesAtCrLfOrLoneCrAndKeepsLoneLf) {
  struct Case {
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"one\ntwo\r\n", {"one\ntwo"}},
      {"\r\n\r\nlast", {"", "", "last"}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(Trim, RemovesOnlyBlanks) {
  EXPECT_EQ(Trim("  App  "), "App");
  EXPECT_EQ(Trim("\tApp\t "), "\tApp\t");
  EXPECT_EQ(Trim("    "), "");
  EXPECT_EQ(Trim(""), "");
}

TEST(TextAfter, FindsTheKeyAnywhereAndCaseSensitively) {
  EXPECT_EQ(TextAfter("000App_Name = VLC", "App_Name = "), "VLC");
  EXPECT_EQ(TextAfter("x App_Name = a App_Name = b", "App_Name = "), "a App_Name = b");
  EXPECT_FALSE(TextAfter("000app_name = VLC", "App_Name = "));
  EXPECT_FALSE(TextAfter("App_Name =VLC", "App_Name = "));
}

TEST(CutAtNul, KeepsTheTextBeforeTheFirstNul) {
  EXPECT_EQ(CutAtNul(std::string_view("vlc\0junk", 8)), "vlc");
  EXPECT_EQ(CutAtNul("vlc"), "vlc");
}

}  // namespace
}  // namespace sv
