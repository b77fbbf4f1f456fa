#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sv::remote {

using Report = std::vector<std::uint8_t>;

// How reports are made: their length (byte 0 the report identifier, always 0) and the period at
// which the receiver sends them.
struct StreamShape {
  std::size_t reportLength = 4;
  std::chrono::milliseconds period{50};
};

// The key byte of a button name (app1 … power), or nothing for an unknown name.
std::optional<std::uint8_t> ButtonKey(std::string_view name);

Report IdleReport(const StreamShape& shape);
Report MarkerReport(const StreamShape& shape, std::uint8_t marker);  // 0xFF repeat, 0xAA AA
// A key report; dx > 0 moves right, dy > 0 down, each clamped to ±127.
Report KeyReport(const StreamShape& shape, std::uint8_t key, int dx = 0, int dy = 0);

// One line of the script language, ready to run.
struct Command {
  enum class Kind { Reports, Wait, Unplug, Plug, AwaitClient, Quit };
  Kind kind = Kind::Reports;
  std::vector<Report> reports;  // Reports: sent one per period, in order, none dropped
  // Wait: how long; AwaitClient: the longest wait, nothing for no bound.
  std::optional<std::chrono::milliseconds> duration;
};

struct ParseError {
  std::string message;
};

// A blank or comment line gives a Reports command without reports.
std::variant<Command, ParseError> ParseCommand(std::string_view line, const StreamShape& shape);

// The script language, as --help shows it.
extern const char* const kScriptHelp;

}  // namespace sv::remote
