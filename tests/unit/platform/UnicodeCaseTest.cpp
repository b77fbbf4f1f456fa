/*
 * Checks that UnicodeUpper capitalises Latin, Cyrillic and Greek letters, leaves characters
 * without a capital as they are and keeps characters beyond the Basic Multilingual Plane whole.
 */
#include <gtest/gtest.h>

#include "UnicodeCase.h"

namespace sv {
namespace {

TEST(UnicodeUpper, UpperCasesEveryScriptAndKeepsWhatHasNoCapital) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"ctrl-shift- f5", "CTRL-SHIFT- F5"},
      {"é ü ö ñ", "É Ü Ö Ñ"},
      {"ж щ я", "Ж Щ Я"},
      {"ω λ", "Ω Λ"},
      {"0 9 # / \\ ; ' [ ]", "0 9 # / \\ ; ' [ ]"},
      {"日本", "日本"},
      // Beyond the Basic Multilingual Plane: a surrogate pair in UTF-16.
      {"\xF0\x9F\x98\x80 x", "\xF0\x9F\x98\x80 X"},
  };
  for (const auto& [text, upper] : cases) EXPECT_EQ(UnicodeUpper(text), upper) << text;
}

TEST(UnicodeUpper, ReplacesMalformedUtf8AndKeepsTheRest) {
  // The lone 0xFF byte becomes the UTF-8 replacement character, U+FFFD.
  EXPECT_EQ(UnicodeUpper("a\xFFz"), "A\xEF\xBF\xBDZ");
}

}  // namespace
}  // namespace sv
