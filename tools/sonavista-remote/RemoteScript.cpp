/*
 * Turns one script line into a Command: either a list of fixed-length reports, sent one per
 * period, or a control step (wait, await-client, plug, unplug, quit) with an optional duration.
 * KeyReport builds a zero byte, a key code and two movement bytes, padded to the shape's length;
 * MarkerReport fills every byte after byte 0 with a marker; IdleReport is all zeros. Durations
 * become report counts through Periods, which rounds up and never gives fewer than one. Numbers
 * must parse as a whole word and fall within a range, and any bad argument yields a ParseError
 * that begins with the verb.
 */
#include "RemoteScript.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace sv::remote {

namespace {

struct Button {
  std::string_view name;
  std::uint8_t key;
};

// Matched by exact, case-sensitive name; move and drag also take their key codes from here.
constexpr Button kButtons[] = {
    {"app1", 0x10}, {"app2", 0x11}, {"app3", 0x12}, {"btn1", 0x20},  {"btn2", 0x21},
    {"btn3", 0x22}, {"btn4", 0x23}, {"btn5", 0x24}, {"volup", 0x30}, {"voldown", 0x31},
    {"mute", 0x32}, {"move", 0x40}, {"left", 0x42}, {"right", 0x44}, {"power", 0x50},
};

// The longest time accepted, one day in milliseconds; anything larger is a bad time.
constexpr long kLongestMs = 24L * 60 * 60 * 1000;
// Upper bound for the counts of repeat and aa.
constexpr long kMostReports = 100000;

// Top bit set for a positive delta, low seven bits the size clamped to 127: 5 gives 0x85, -5 gives
// 0x05, 200 gives 0xFF and 0 gives 0x00.
std::uint8_t MovementByte(int delta) {
  const int magnitude = std::min(std::abs(delta), 127);
  return static_cast<std::uint8_t>((delta > 0 ? 0x80 : 0) | magnitude);
}

std::vector<std::string> Words(std::string_view line) {
  // Splits on any whitespace, so repeated spaces or tabs between words do not matter.
  std::istringstream stream{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

std::optional<long> Number(const std::string& word, long lowest, long highest) {
  long value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Trailing text such as "12ms" fails like an out-of-range value; a leading '+' or space is not
  // accepted either.
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// How many periods a hold of `ms` lasts: at least one report.
std::size_t Periods(long ms, const StreamShape& shape) {
  // A period count below 1 is treated as 1 so the division is defined; e.g. a count of 10 and ms
  // 25 give (25 + 9) / 10 = 3 reports, and ms 0 gives 1.
  const long period = std::max<long>(shape.period.count(), 1);
  return static_cast<std::size_t>(std::max<long>(1, (ms + period - 1) / period));
}

}  // namespace

std::optional<std::uint8_t> ButtonKey(std::string_view name) {
  for (const Button& button : kButtons) {
    if (button.name == name) return button.key;
  }
  return std::nullopt;
}

Report IdleReport(const StreamShape& shape) { return Report(shape.reportLength, 0); }

Report MarkerReport(const StreamShape& shape, std::uint8_t marker) {
  Report report(shape.reportLength, marker);
  // Byte 0 stays zero as in every other report; the guard covers a zero report length.
  if (!report.empty()) report[0] = 0;
  return report;
}

Report KeyReport(const StreamShape& shape, std::uint8_t key, int dx, int dy) {
  // Byte 0 zero, byte 1 the key, bytes 2 and 3 the movement; resize pads with zeros or, for a
  // shape shorter than four bytes, cuts the tail off.
  Report full{0, key, MovementByte(dx), MovementByte(dy)};
  full.resize(shape.reportLength, 0);
  return full;
}

std::variant<Command, ParseError> ParseCommand(std::string_view line, const StreamShape& shape) {
  // Everything from the first '#' is dropped before splitting; a line with no words left returns a
  // default Command with no reports.
  std::vector<std::string> words = Words(line.substr(0, line.find('#')));
  Command command;
  if (words.empty()) return command;
  const std::string& verb = words[0];
  const std::size_t arguments = words.size() - 1;
  auto fail = [&](const std::string& why) { return ParseError{verb + ": " + why}; };
  auto milliseconds = [&](std::size_t at) { return Number(words[at], 0, kLongestMs); };
  auto delta = [&](std::size_t at) { return Number(words[at], -127, 127); };

  if (verb == "press" || verb == "hold") {
    const bool hold = verb == "hold";
    // press takes one or two arguments, hold exactly two.
    if (arguments < (hold ? 2u : 1u) || arguments > 2) {
      return fail(hold ? "expects NAME MS" : "expects NAME [MS]");
    }
    auto key = ButtonKey(words[1]);
    if (!key) return fail("unknown button '" + words[1] + "'");
    long ms = 0;
    if (arguments == 2) {
      auto value = milliseconds(2);
      if (!value) return fail("bad time '" + words[2] + "'");
      ms = *value;
    }
    // The first report always carries the key; press repeats it for each further period, while
    // hold sends repeat markers instead, e.g. "hold power 30" with a period count of 10 gives one
    // key report and two markers.
    const std::size_t count = Periods(ms, shape);
    command.reports.push_back(KeyReport(shape, *key));
    for (std::size_t i = 1; i < count; ++i) {
      command.reports.push_back(hold ? MarkerReport(shape, 0xFF) : KeyReport(shape, *key));
    }
    return command;
  }
  if (verb == "move" || verb == "drag") {
    const bool drag = verb == "drag";
    const std::size_t first = drag ? 2 : 1;
    if (arguments < first + 1 || arguments > first + 2) {
      return fail(drag ? "expects left|right DX DY [MS]" : "expects DX DY [MS]");
    }
    // Plain move uses the same code as the move entry in kButtons.
    std::uint8_t key = 0x40;
    if (drag) {
      if (words[1] != "left" && words[1] != "right") return fail("drags left or right");
      // Both left and right are in kButtons, so this lookup always yields a key.
      key = *ButtonKey(words[1]);
    }
    auto dx = delta(first);
    auto dy = delta(first + 1);
    if (!dx || !dy) return fail("movements are -127 to 127");
    long ms = 0;
    if (arguments == first + 2) {
      auto value = milliseconds(first + 2);
      if (!value) return fail("bad time '" + words[first + 2] + "'");
      ms = *value;
    }
    const Report report = KeyReport(shape, key, static_cast<int>(*dx), static_cast<int>(*dy));
    // The same report goes out once per period, at least once; movement applies per report, so
    // "move 10 0 30" with a period count of 10 moves 30 in all.
    command.reports.assign(Periods(ms, shape), report);
    return command;
  }
  if (verb == "repeat" || verb == "aa") {
    if (arguments != 1) return fail("expects N");
    auto count = Number(words[1], 1, kMostReports);
    if (!count) return fail("bad count '" + words[1] + "'");
    command.reports.assign(static_cast<std::size_t>(*count),
                           MarkerReport(shape, verb == "aa" ? 0xAA : 0xFF));
    return command;
  }
  if (verb == "raw") {
    if (arguments < 1) return fail("expects HEX bytes");
    // Up to reportLength bytes may be given; the ones not given stay zero.
    if (arguments > shape.reportLength) {
      return fail("more bytes than the report length " + std::to_string(shape.reportLength));
    }
    Report report(shape.reportLength, 0);
    for (std::size_t i = 0; i < arguments; ++i) {
      const std::string& word = words[i + 1];
      unsigned value = 0;
      auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
      // Each byte is one or two hex digits, e.g. "7f" or "A"; three digits or a "0x" prefix fail.
      if (word.size() > 2 || error != std::errc() || end != word.data() + word.size()) {
        return fail("bad byte '" + word + "'");
      }
      report[i] = static_cast<std::uint8_t>(value);
    }
    command.reports.push_back(report);
    return command;
  }
  if (verb == "wait") {
    if (arguments != 1) return fail("expects MS");
    auto ms = milliseconds(1);
    if (!ms) return fail("bad time '" + words[1] + "'");
    command.kind = Command::Kind::Wait;
    command.duration = std::chrono::milliseconds(*ms);
    return command;
  }
  if (verb == "await-client") {
    // Zero arguments or one; without MS the await has no deadline.
    if (arguments > 1) return fail("expects [MS]");
    command.kind = Command::Kind::AwaitClient;
    if (arguments == 1) {
      auto ms = milliseconds(1);
      if (!ms) return fail("bad time '" + words[1] + "'");
      command.duration = std::chrono::milliseconds(*ms);
    }
    return command;
  }
  if (verb == "unplug" || verb == "plug" || verb == "quit") {
    if (arguments != 0) return fail("takes no arguments");
    command.kind = verb == "unplug" ? Command::Kind::Unplug
                   : verb == "plug" ? Command::Kind::Plug
                                    : Command::Kind::Quit;
    return command;
  }
  // Any other first word is rejected; the message names the word but has no verb prefix.
  return ParseError{"unknown command '" + verb + "'"};
}

const char* const kScriptHelp =
    R"(Script language: one command per line; '#' starts a comment. Commands run in order; a
command that sends reports ends when its last report has been sent, one report per period.
  press NAME [MS]          the button's report on every period for MS (default: one report)
  hold NAME MS             the button's report once, then repeat reports (all FF) for the rest of
                           MS, as the receiver does while a button is held
  move DX DY [MS]          mouse move reports; DX > 0 right, DY > 0 down, each -127 to 127
  drag left|right DX DY [MS]   mouse button reports with movement
  repeat N                 N repeat reports (bytes 1 on all FF)
  aa N                     N AA marker reports (bytes 1 on all AA)
  raw HEX...               one report of these bytes, byte 0 first, zero-filled to the length
  wait MS                  idle for MS
  unplug                   close every connection and remove the socket: the receiver is gone
  plug                     serve the socket again
  await-client [MS]        wait until a client has kept a connection for a period (at most MS)
  quit                     end, removing the socket
Button names: app1 app2 app3 (application keys 0 to 2), btn1 … btn5 (program buttons 0 to 4),
volup voldown mute, left right (mouse buttons), move (mouse key without movement), power.
When the script ends the receiver stays plugged in and idle until quit or a signal.)";

}  // namespace sv::remote
