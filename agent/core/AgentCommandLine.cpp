/*
 * Turns the agent's arguments into an AgentCommandLine, then carries out whatever can end without
 * running the agent. ParseAgentCommandLine scans the arguments left to right, and a later task
 * flag replaces an earlier one. --help, --version and --check-value stop the scan at once.
 * FinishImmediately takes that result, prints any error, and returns an exit status, or nothing
 * when the task is Run.
 */
#include "AgentCommandLine.h"

#include <ostream>

#include "ConfigPaths.h"
#include "ConfigurationCheck.h"

namespace sv {

Result<AgentCommandLine> ParseAgentCommandLine(std::span<const std::string_view> args,
                                               std::string_view receiverArgument) {
  AgentCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // This returns before later arguments are looked at, so "--verbose --help --bogus" gives Help
    // and never reports "--bogus".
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
      // Everything after --check-value is taken as its values without parsing, so "--check-value
      // -1 2" keeps "-1" instead of refusing it as an unknown option.
      line.checkValues.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      return line;
    } else if (arg == "--verbose") {
      line.verbose = true;
    } else if (arg == "--virtual-receiver") {
      // An argument starting with "--" counts as a missing value, so "--virtual-receiver
      // --verbose" is an error rather than a path named "--verbose".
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

std::optional<int> FinishImmediately(const Result<AgentCommandLine>& line,
                                     const ImmediateTasks& tasks, std::ostream& out,
                                     std::ostream& err) {
  if (!line) {
    err << tasks.program << ": " << line.error().message << "\n";
    // Every parse error exits with 2, but only an unknown option is followed by the usage text.
    if (line.error().message.starts_with("unknown option")) err << tasks.usage;
    return 2;
  }
  using Task = AgentCommandLine::Task;
  switch (line->task) {
    case Task::Help:
      out << tasks.usage;
      return 0;
    case Task::Version:
      out << tasks.version << "\n";
      return 0;
    case Task::Check: {
      Files& files = tasks.files();
      const ConfigPaths paths = ConfigPaths::ForUser(files);
      // A failed copy is only noted; the check still reads the user's paths.
      if (auto copied = CompleteUserCopy(files, paths); !copied) {
        err << "note: cannot make your copy of the configuration: " << copied.error().message
            << '\n';
      }
      return RunConfigurationCheck(files, paths, out, err);
    }
    case Task::CheckValue: {
      const std::vector<std::string_view> values(line->checkValues.begin(),
                                                 line->checkValues.end());
      return PrintCheckValue(values, out, err);
    }
    case Task::Quit:
      return tasks.quitRunningCopy();
    case Task::Run:
      break;
  }
  return std::nullopt;
}

}  // namespace sv
