/*
 * Checks ParseCommand of the remote's script language. The Reports helper turns each parse into
 * the hex text of every report it yields, or into a single "error: " entry, so that table rows
 * compare whole lists. The cases cover button and movement commands, report length taken from the
 * StreamShape, commands that yield a kind and an optional duration instead of reports, and lines
 * that must be refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RemoteScript.h"

namespace sv::remote {
namespace {

using namespace std::chrono_literals;

// Writes two lowercase digits per byte, high nibble first; e.g. byte 0xa7 gives "a7", and an empty
// report gives "".
std::string Hex(const Report& report) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : report) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// A parse error becomes one "error: …" entry, so a refused line fails its comparison and shows the
// message, instead of throwing from std::get.
std::vector<std::string> Reports(const std::string& line, StreamShape shape = {}) {
  auto parsed = ParseCommand(line, shape);
  if (auto* error = std::get_if<ParseError>(&parsed)) return {"error: " + error->message};
  std::vector<std::string> reports;
  for (const Report& report : std::get<Command>(parsed).reports) reports.push_back(Hex(report));
  return reports;
}

// The number of reports in a row follows the duration given; comment-only and blank lines yield no
// reports and no error.
TEST(RemoteScript, CommandsBecomeReportsOnePerPeriod) {
  using Texts = std::vector<std::string>;
  const std::pair<const char*, Texts> cases[] = {
      {"press app1", {"00100000"}},
      {"press app3", {"00120000"}},
      {"press btn1", {"00200000"}},
      {"press btn5 120", {"00240000", "00240000", "00240000"}},
      {"press volup", {"00300000"}},
      {"press voldown", {"00310000"}},
      {"press mute 0", {"00320000"}},
      {"press move", {"00400000"}},
      {"press left", {"00420000"}},
      {"press right", {"00440000"}},
      {"press power", {"00500000"}},
      {"hold btn4 200", {"00230000", "00ffffff", "00ffffff", "00ffffff"}},
      {"hold mute 10", {"00320000"}},
      {"move 3 -1", {"00408301"}},
      {"move -127 127 100", {"00407fff", "00407fff"}},
      {"move 0 0", {"00400000"}},
      {"drag right 5 0", {"00448500"}},
      {"drag left -2 9", {"00420289"}},
      {"repeat 2", {"00ffffff", "00ffffff"}},
      {"aa 1", {"00aaaaaa"}},
      {"raw 00 42 85", {"00428500"}},
      {"raw ff FF aa AB", {"ffffaaab"}},
      {"  press app2   # a comment", {"00110000"}},
      {"# only a comment", {}},
      {"", {}},
  };
  // Streaming the line names the failing case.
  for (const auto& [line, reports] : cases) EXPECT_EQ(Reports(line), reports) << line;
}

// The shape's first field sets each report's byte count, so the hex text is twice as long; e.g. 6
// bytes give 12 digits.
TEST(RemoteScript, ReportsTakeTheReportLength) {
  EXPECT_EQ(Reports("press app1", {2, 50ms}), std::vector<std::string>{"0010"});
  EXPECT_EQ(Reports("move 3 3", {3, 50ms}), std::vector<std::string>{"004083"});
  EXPECT_EQ(Reports("aa 1", {6, 50ms}), std::vector<std::string>{"00aaaaaaaaaa"});
  EXPECT_EQ(Reports("press power", {6, 50ms}), std::vector<std::string>{"005000000000"});
  // 100 ms at 25 ms a period gives four reports.
  EXPECT_EQ(Reports("hold app1 100", {4, 25ms}).size(), 4u);
}

TEST(RemoteScript, OtherCommands) {
  struct Case {
    const char* line;
    Command::Kind kind;
    std::optional<std::chrono::milliseconds> duration;
  };
  const Case cases[] = {
      {"wait 250", Command::Kind::Wait, 250ms},
      {"unplug", Command::Kind::Unplug, std::nullopt},
      {"plug", Command::Kind::Plug, std::nullopt},
      {"await-client", Command::Kind::AwaitClient, std::nullopt},
      {"await-client 3000", Command::Kind::AwaitClient, 3000ms},
      {"quit", Command::Kind::Quit, std::nullopt},
  };
  for (const Case& c : cases) {
    auto parsed = ParseCommand(c.line, {});
    // ASSERT stops at the first line that is not a Command, so the std::get calls below cannot
    // throw.
    ASSERT_TRUE(std::holds_alternative<Command>(parsed)) << c.line;
    EXPECT_EQ(std::get<Command>(parsed).kind, c.kind) << c.line;
    EXPECT_EQ(std::get<Command>(parsed).duration, c.duration) << c.line;
  }
}

TEST(RemoteScript, MistakesAreRefused) {
  const char* const lines[] = {
      "press",
      "press nothing",
      "press app1 soon",
      "press app1 10 20",
      "hold app1",
      "move 200 0",
      "move 1",
      "move 1 2 3 4",
      "drag up 1 1",
      "raw",
      "raw 00 11 22 33 44",
      "raw 0x1",
      "raw zz",
      "raw 123",
      "repeat 0",
      "repeat",
      "aa -1",
      "wait -5",
      "wait",
      "unplug now",
      "frobnicate",
      "PRESS app1",
      "quit 1",
  };
  // Each line must be refused on its own: wrong argument counts, out-of-range or malformed values,
  // unknown names and an uppercase command.
  for (const char* line : lines) {
    EXPECT_TRUE(std::holds_alternative<ParseError>(ParseCommand(line, {}))) << line;
  }
}

}  // namespace
}  // namespace sv::remote
