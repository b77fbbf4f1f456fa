// sonavista-remote: the virtual remote. Serves the virtual receiver's socket, streams idle reports
// at a steady rate while plugged in, and presses buttons from a script or from the keyboard.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "BuildVersion.h"
#include "Remote.h"

namespace sv::remote {
namespace {

using std::chrono::milliseconds;

// Printed by --help, followed by kInteractiveKeys and kScriptHelp, so the three texts together
// form the full help.
const char* const kUsage = R"(Usage: sonavista-remote --socket PATH [options]

The virtual remote: serves the virtual receiver at the Unix-domain socket PATH (on Windows the
named pipe PATH, \\.\pipe\PATH for a bare name; for sonavista --virtual-receiver PATH), sends
one report per period while plugged in (idle reports, key byte 0, when no button is down) and
presses buttons from a script or from the keyboard.

Options:
  --socket PATH        where to serve the receiver (required)
  --rate MS            the report period (default 50: the tick interval of the bundled
                       config.ini; see below)
  --script FILE|-      run a script from FILE, or line by line from standard input
  --interactive        press buttons with single keys (standard input must be a terminal)
  --vendor N           vendor identifier in the hello (default 0x0AD1)
  --product N          product identifier (default 0x17F2)
  --release N          release number (default 0x0105, shown as 1.05)
  --report-length N    input report length, report identifier byte included (default 4)
  --unplugged          start unplugged
  --help, --version

Rate: the agent reads at most one report per tick and takes a read that waits longer than its
read time-out for an unplugged receiver. A period longer than the tick interval and well below
the read time-out lets the agent read a press as soon as it comes; a period as long as the tick
makes a press wait a tick or two; a shorter one makes pressed buttons queue behind each other, a
period near the read time-out makes the agent disconnect. An idle report is only sent to a
client that has read every report before it, so a stalled client never finds a backlog.

Standard output: "listening on PATH" once serving (or "unplugged" with --unplugged), "plugged"
and "unplugged" as the receiver is plugged in or out, "end of script" when a script has run out.
The socket file is removed at the end (quit, Esc, SIGTERM, SIGINT).

)";

// Accepts decimal, 0x-prefixed hex or 0-prefixed octal through strtoul base 0, and rejects
// anything with trailing text: "0x0AD1" gives 2769, while "50ms" fails because end stops at 'm'. A
// leading '-' is refused because strtoul would otherwise wrap "-1" to a huge value.
std::optional<unsigned long> ParseNumber(const char* text, unsigned long highest) {
  char* end = nullptr;
  // Cleared first so that only an ERANGE set by this strtoul call is seen.
  errno = 0;
  unsigned long value = std::strtoul(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > highest) {
    return std::nullopt;
  }
  return value;
}

// Exits with 0 for --help and --version, 2 for a usage error.
Options ParseOptions(int argc, char** argv) {
  Options options;
  auto usageError = [](const std::string& why) {
    Complain("sonavista-remote: " + why + " (see --help)");
    std::exit(2);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Advances i past the value so that the value is never read as an option. usageError exits, so
    // argv[++i] is only reached when a next argument exists.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usageError(option + " needs a value");
      return argv[++i];
    };
    // The upper bound is checked inside ParseNumber and the lower bound here. For example, "--rate
    // 0" fails the lowest of 1 and "--rate 70000" fails the highest of 60000.
    auto number = [&](unsigned long lowest, unsigned long highest) {
      const char* text = value();
      auto parsed = ParseNumber(text, highest);
      if (!parsed || *parsed < lowest) usageError("bad value for " + option + ": " + text);
      return *parsed;
    };
    // Exits at once, so any arguments after --help are neither parsed nor checked.
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(kInteractiveKeys, stdout);
      std::fputs("\n", stdout);
      std::fputs(kScriptHelp, stdout);
      std::fputs("\n", stdout);
      std::exit(0);
    } else if (option == "--version") {
      Say("sonavista-remote " SV_VERSION);
      std::exit(0);
    } else if (option == "--socket") {
      options.socketPath = value();
    } else if (option == "--rate") {
      options.shape.period = milliseconds(number(1, 60000));
    } else if (option == "--script") {
      options.script = value();
    } else if (option == "--interactive") {
      options.interactive = true;
    } else if (option == "--vendor") {
      options.hello.vendorId = static_cast<std::uint16_t>(number(0, 0xFFFF));
    } else if (option == "--product") {
      options.hello.productId = static_cast<std::uint16_t>(number(0, 0xFFFF));
    } else if (option == "--release") {
      options.hello.releaseNumber = static_cast<std::uint16_t>(number(0, 0xFFFF));
    } else if (option == "--report-length") {
      // The range 1 to 4096 counts the report identifier byte, so a length of 1 leaves reports
      // holding only that byte.
      options.hello.reportLength = static_cast<std::uint16_t>(number(1, 4096));
    } else if (option == "--unplugged") {
      options.startUnplugged = true;
    } else {
      usageError("unknown option " + option);
    }
  }
  // Checked after the loop, so options may come in any order. A repeated option keeps its last
  // value.
  if (options.socketPath.empty()) usageError("--socket PATH is required");
  if (options.interactive && options.script)
    usageError("--interactive and --script exclude each other");
  // Reports are built to the length announced in the hello, so both always agree.
  options.shape.reportLength = options.hello.reportLength;
  return options;
}

}  // namespace
}  // namespace sv::remote

int main(int argc, char** argv) {
  using namespace sv::remote;
  Options options = ParseOptions(argc, argv);
  std::unique_ptr<RemoteIo> io = MakeRemoteIo(options.socketPath, options.hello);
  // Replaced by the address the I/O layer actually serves. On Windows a bare name becomes the full
  // pipe path, and the output then shows that path.
  options.socketPath = io->Address();
  // Checked before Remote is built, so nothing has been sent when the program exits with 2.
  if (options.interactive && !io->InputIsTerminal()) {
    Complain("sonavista-remote: --interactive needs a terminal (see --help)");
    return 2;
  }
  Remote remote(options, *io);
  // "-" means the script is read line by line from standard input, so only a real file name is
  // loaded up front. A load failure exits with usage status 2.
  if (options.script && *options.script != "-" && !remote.LoadScriptFile(*options.script)) return 2;
  if (options.interactive) {
    // On Windows the saved console mode is restored by the I/O object's destructor, which runs
    // when io goes out of scope as main returns.
    io->MakeInputRaw();
    std::fputs(kInteractiveKeys, stdout);
    std::fflush(stdout);
  }
  // The value Run returns becomes the process exit status.
  return remote.Run();
}
