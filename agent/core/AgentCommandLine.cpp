#include "AgentCommandLine.h"

namespace sv {

Result<AgentCommandLine> ParseAgentCommandLine(std::span<const std::string_view> args,
                                               std::string_view receiverArgument) {
  AgentCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "--version") {
      line.task = arg == "--help" ? AgentCommandLine::Task::Help : AgentCommandLine::Task::Version;
      return line;
    }
    if (arg == "--check") {
      line.task = AgentCommandLine::Task::Check;
    } else if (arg == "--quit") {
      line.task = AgentCommandLine::Task::Quit;
    } else if (arg == "--check-value") {
      line.task = AgentCommandLine::Task::CheckValue;
      line.checkValues.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      return line;
    } else if (arg == "--verbose") {
      line.verbose = true;
    } else if (arg == "--virtual-receiver") {
      if (i + 1 == args.size() || args[i + 1].starts_with("--")) {
        return Error{"--virtual-receiver needs " + std::string(receiverArgument)};
      }
      line.virtualReceiver = std::string(args[++i]);
    } else {
      return Error{"unknown option " + std::string(arg)};
    }
  }
  return line;
}

}  // namespace sv
