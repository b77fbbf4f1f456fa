#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace sv
