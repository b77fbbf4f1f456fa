/*
 * These tests cover ParseAgentCommandLine. Each option chooses a task, or sets a flag or a path.
 * --help and --version end parsing, --check-value takes every argument after it, and an unknown
 * option or a missing option argument gives an error message.
 */
#include <gtest/gtest.h>

#include "AgentCommandLine.h"

namespace sv {
namespace {

using Task = AgentCommandLine::Task;

// The second argument is the description that the error for a missing option argument appends
// after "needs".
Result<AgentCommandLine> Parse(std::vector<std::string_view> args) {
  return ParseAgentCommandLine(args, "a PATH: the socket");
}

TEST(AgentCommandLineTest, EachOptionGivesItsTask) {
  // Parsing stops at --help or --version, so "--bogus" after --version is never examined.
  const struct {
    std::vector<std::string_view> args;
    Task task;
  } cases[] = {
      {{}, Task::Run},
      {{"--verbose"}, Task::Run},
      {{"--check"}, Task::Check},
      {{"--quit"}, Task::Quit},
      {{"--check", "--help"}, Task::Help},
      {{"--version", "--bogus"}, Task::Version},  // the first that ends the line wins
      {{"--check-value", "1"}, Task::CheckValue},
  };
  for (const auto& c : cases) {
    const auto line = Parse(c.args);
    ASSERT_TRUE(line) << ::testing::PrintToString(c.args) << ": " << line.error().message;
    EXPECT_EQ(line->task, c.task) << ::testing::PrintToString(c.args);
  }
}

TEST(AgentCommandLineTest, CheckValueTakesTheRestOfTheLineDashesToo) {
  // --verbose before --check-value is still parsed. Everything after --check-value, options
  // included, becomes a value.
  const auto line = Parse({"--verbose", "--check-value", "-1", "--quit", "x"});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->checkValues, (std::vector<std::string>{"-1", "--quit", "x"}));
}

TEST(AgentCommandLineTest, TheVirtualReceiverNeedsItsArgument) {
  const auto line = Parse({"--virtual-receiver", "/tmp/r", "--verbose"});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->virtualReceiver, "/tmp/r");
  EXPECT_TRUE(line->verbose);
  // An option in the place of the path counts as a missing path.
  for (const auto& args : {std::vector<std::string_view>{"--virtual-receiver"},
                           std::vector<std::string_view>{"--virtual-receiver", "--verbose"}}) {
    const auto missing = Parse(args);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "--virtual-receiver needs a PATH: the socket");
  }
}

TEST(AgentCommandLineTest, AnUnknownOptionIsNamed) {
  // The unknown option is named in the error, even when a valid option came before it.
  const auto line = Parse({"--check", "-x"});
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error().message, "unknown option -x");
}

}  // namespace
}  // namespace sv
