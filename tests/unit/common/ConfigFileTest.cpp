/*
 * Tests ReadConfigFile on config.ini, whose seven numeric lines are followed by an eighth line
 * holding a check value that CheckValue computes from the seven numbers. Each test writes text
 * into an in-memory SimFiles at the fixture's path and reads it back. The result is either the
 * seven values or an error whose message starts with the file's path. The cases cover the check
 * value, how numbers are read, range limits, line ends, file kind and size, and files that are too
 * short.
 */
#include <gtest/gtest.h>

#include "ConfigFile.h"
#include "SimFiles.h"

namespace sv {
namespace {

// Ends every line with CRLF, including the check line, so "3","5",… becomes
// "3\r\n5\r\n…\r\n<check>\r\n".
std::string ConfigText(const std::array<std::string, 7>& lines, std::string check) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text + check + "\r\n";
}

// Dereferences without testing, so it is only for values whose check value exists; tests that may
// overflow call CheckValue directly.
std::string CheckOf(const std::array<std::int64_t, 7>& values) {
  return std::to_string(*CheckValue(values));
}

class ConfigFileTest : public ::testing::Test {
 protected:
  // Each call replaces the file, so one fixture can read many texts in a row.
  Result<ConfigValues> Read(const std::string& text) {
    files.PutFile(paths.configIni, text);
    return ReadConfigFile(files, paths);
  }

  SimFiles files;
  ConfigPaths paths = ConfigPaths::In("/opt/sonavista/config");
  // good and goodValues must stay in step: good holds the line texts and goodValues the numbers
  // they read as, from which the matching check value is computed.
  std::array<std::string, 7> good = {"3", "5", "2", "3", "50", "200", "10"};
  std::array<std::int64_t, 7> goodValues = {3, 5, 2, 3, 50, 200, 10};
};

TEST_F(ConfigFileTest, AcceptsTheMatchingCheckValueAndReadsEveryLine) {
  auto values = Read(ConfigText(good, CheckOf(goodValues)));
  ASSERT_TRUE(values) << values.error().message;
  EXPECT_EQ(values->programCount, 3);
  EXPECT_EQ(values->buttonCount, 5);
  EXPECT_EQ(values->volumeRepeatDelay, 2);
  EXPECT_EQ(values->buttonRepeatDelay, 3);
  EXPECT_EQ(values->tickIntervalMs, 50);
  EXPECT_EQ(values->readTimeoutMs, 200);
  EXPECT_EQ(values->aaAllowance, 10);
}

TEST_F(ConfigFileTest, RefusesAnyLineChangedWithoutANewCheckValue) {
  const std::string check = CheckOf(goodValues);
  // The check value of the unchanged lines is kept for every altered file, so each single-line
  // edit must be caught by the mismatch.
  for (std::size_t line = 0; line < good.size(); ++line) {
    auto changed = good;
    changed[line] = "4";
    // Falls back to "6" should a line already read "4", so the line really changes.
    if (changed[line] == good[line]) changed[line] = "6";
    EXPECT_FALSE(Read(ConfigText(changed, check))) << "line " << line + 1;
  }
  auto changed = good;
  changed[4] = "60";
  auto read = Read(ConfigText(changed, check));
  ASSERT_FALSE(read);
  auto values = goodValues;
  values[4] = 60;
  EXPECT_EQ(read.error().message,
            paths.configIni + " line 8: the check value does not match lines 1 to 7, which give " +
                CheckOf(values));
}

TEST_F(ConfigFileTest, ReadsNumbersByTheNumberRule) {
  // 2.5 rounds to 2 and "50 ms" reads as 50: the check is computed over what is read.
  auto lines = good;
  lines[2] = "2.5";
  lines[4] = "50 ms";
  auto values = Read(ConfigText(lines, CheckOf(goodValues)));
  ASSERT_TRUE(values) << values.error().message;
  EXPECT_EQ(values->volumeRepeatDelay, 2);
  EXPECT_EQ(values->tickIntervalMs, 50);
}

TEST_F(ConfigFileTest, RefusesValuesTheProgramCannotHold) {
  struct Case {
    std::size_t line;
    const char* text;
    std::int64_t value;
    std::string reason;
  };
  const std::string buttons = " line 2: the button count must be 1 to 11";
  // Each case writes the check value of the altered numbers, so only the range rule can refuse it;
  // "11.6" reads as 12, one past the limit that AcceptsElevenButtons shows 11 still meets.
  const Case cases[] = {
      {0, "0", 0, " line 1: the program count is 0"},
      {1, "0", 0, buttons},
      {1, "12", 12, buttons},
      {1, "11.6", 12, buttons},
      {0, "256", 256, " line 1: the program count is out of range"},
      {6, "-1", -1, " line 7: the AA allowance is out of range"},
  };
  for (const auto& c : cases) {
    auto lines = good;
    auto values = goodValues;
    lines[c.line] = c.text;
    values[c.line] = c.value;
    auto check = CheckValue(values);
    // When CheckValue gives nothing, the check line is written as "0".
    auto read = Read(ConfigText(lines, check ? std::to_string(*check) : "0"));
    ASSERT_FALSE(read) << "line " << c.line + 1 << " = " << c.text;
    EXPECT_EQ(read.error().message, paths.configIni + c.reason);
  }
}

TEST_F(ConfigFileTest, AcceptsElevenButtons) {
  auto lines = good;
  lines[1] = "11";
  auto values = goodValues;
  values[1] = 11;
  EXPECT_TRUE(Read(ConfigText(lines, CheckOf(values))));
}

TEST_F(ConfigFileTest, RefusesATermThatOverflows) {
  auto lines = good;
  lines[4] = "2147483647";  // fits a 32-bit value, but not once its addend is added
  EXPECT_FALSE(Read(ConfigText(lines, "0")));
  // CheckValue answers with no value at all for these numbers.
  EXPECT_FALSE(CheckValue({3, 5, 2, 3, 2147483647, 200, 10}));
}

TEST_F(ConfigFileTest, RefusesAShortOrMissingFile) {
  auto missing = ReadConfigFile(files, paths);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, paths.configIni + " does not exist");
  // Seven lines and no check line: the error counts the lines it found.
  std::string sevenLines;
  for (const auto& line : good) sevenLines += line + "\r\n";
  auto shortFile = Read(sevenLines);
  ASSERT_FALSE(shortFile);
  EXPECT_EQ(shortFile.error().message, paths.configIni + " has 7 lines; eight are needed");
}

TEST_F(ConfigFileTest, RefusesANumberBeyondAnyType) {
  // The check value is computed as if the number read as 0, so only the range check refuses it.
  const std::string huge(400, '9');
  struct Case {
    std::size_t line;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {4, huge, " line 5: the tick interval is out of range"},
      {2, "-" + huge, " line 3: the volume repeat delay is out of range"},
      {6, huge + ".5", " line 7: the AA allowance is out of range"},
  };
  for (const auto& c : cases) {
    auto lines = good;
    auto values = goodValues;
    lines[c.line] = c.text;
    values[c.line] = 0;
    auto read = Read(ConfigText(lines, CheckOf(values)));
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message, paths.configIni + c.reason);
  }
  // A 400-digit check line draws the range error, not a mismatch.
  auto read = Read(ConfigText(good, huge));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, paths.configIni + " line 8: the check value is out of range");
}

TEST_F(ConfigFileTest, ReadsTheLineEndsOfAFileEditedByHand) {
  const std::string check = CheckOf(goodValues);
  // lf uses LF only; mixed cycles LF, CRLF and a lone CR; noFinalEnd puts two blanks before each
  // LF.
  std::string lf, mixed, noFinalEnd;
  for (std::size_t i = 0; i < good.size(); ++i) {
    lf += good[i] + "\n";
    mixed += good[i] + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r");
    noFinalEnd += good[i] + "  \n";
  }
  // The check line of mixed has no end at all, and that of noFinalEnd has trailing blanks and no
  // end.
  for (const std::string& text : {lf + check + "\n", mixed + check, noFinalEnd + check + "  "}) {
    auto values = Read(text);
    ASSERT_TRUE(values) << values.error().message;
    EXPECT_EQ(values->aaAllowance, 10);
  }
}

TEST_F(ConfigFileTest, RefusesAFileItCannotReadAndSaysWhy) {
  files.PutSpecialFile(paths.configIni);
  auto special = ReadConfigFile(files, paths);
  ASSERT_FALSE(special);
  EXPECT_EQ(special.error().message, paths.configIni + " is not a regular file");

  // Adding kConfigIniSizeLimit bytes to a non-empty file passes the limit whatever it is; the
  // message names the limit as 1048576 bytes.
  files.PutFile(paths.configIni,
                ConfigText(good, CheckOf(goodValues)) + std::string(kConfigIniSizeLimit, '\n'));
  auto large = ReadConfigFile(files, paths);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().message, paths.configIni + " is larger than 1048576 bytes");
}

TEST_F(ConfigFileTest, IgnoresLinesAfterTheEighth) {
  EXPECT_TRUE(Read(ConfigText(good, CheckOf(goodValues)) + "junk\r\nmore\r\n"));
}

}  // namespace
}  // namespace sv
