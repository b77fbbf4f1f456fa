#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Files.h"
#include "Result.h"

namespace sv {

// What the agent's command line asks for.
struct AgentCommandLine {
  enum class Task { Run, Check, CheckValue, Quit, Help, Version };
  Task task = Task::Run;
  // --check-value's values: the rest of the line, which may begin with '-'.
  std::vector<std::string> checkValues;
  // --virtual-receiver: the virtual remote's socket (Linux) or pipe (Windows).
  std::optional<std::string> virtualReceiver;
  bool verbose = false;
};

// The arguments after the program's name; the error says what is wrong, for standard error
// before the usage. `receiverArgument` says what --virtual-receiver takes, for that error
// ("a PATH: the virtual remote's socket").
Result<AgentCommandLine> ParseAgentCommandLine(std::span<const std::string_view> args,
                                               std::string_view receiverArgument);

// What a program's command line needs of its system to finish at once.
struct ImmediateTasks {
  std::string_view program;  // "sonavista", for the lines on standard error
  std::string_view usage;
  std::string_view version;              // "sonavista 1.2.3"
  std::function<Files&()> files;         // for --check
  std::function<int()> quitRunningCopy;  // for --quit: the exit status
};

// Parses the command line and carries out what ends at once (a wrong line, --help, --version,
// --check, --check-value, --quit): the exit status then; nothing when the agent is to run.
std::optional<int> FinishImmediately(const Result<AgentCommandLine>& line,
                                     const ImmediateTasks& tasks, std::ostream& out,
                                     std::ostream& err);

}  // namespace sv
