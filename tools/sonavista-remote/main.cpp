// sonavista-remote: the virtual remote. Serves the virtual receiver's socket, streams idle reports
// at a steady rate while plugged in, and presses buttons from a script or from the keyboard.

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "BuildVersion.h"
#include "ReceiverSocket.h"
#include "RemoteScript.h"

namespace sv::remote {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char* const kUsage = R"(Usage: sonavista-remote --socket PATH [options]

The virtual remote: serves the virtual receiver at the Unix-domain socket PATH (for
sonavista --virtual-receiver PATH), sends one report per period while plugged in (idle reports,
key byte 0, when no button is down) and presses buttons from a script or from the keyboard.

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

// Printed with the help, and when an interactive remote starts.
const char* const kInteractiveKeys =
    R"(Interactive keys: 1 2 3 application keys 0 to 2, q w e r t program buttons 0 to 4,
+ - volume, m mute, arrows move the mouse, [ ] left and right button, p power,
f a repeat and AA report, u unplug or plug, Esc quits.
)";

volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) { stopSignal = signal; }

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void Complain(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

struct Options {
  std::string socketPath;
  StreamShape shape;
  std::optional<std::string> script;
  bool interactive = false;
  bool startUnplugged = false;
  VirtualReceiverHello hello{0x0AD1, 0x17F2, 0x0105, 4};
};

std::optional<unsigned long> ParseNumber(const char* text, unsigned long highest) {
  char* end = nullptr;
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
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usageError(option + " needs a value");
      return argv[++i];
    };
    auto number = [&](unsigned long lowest, unsigned long highest) {
      const char* text = value();
      auto parsed = ParseNumber(text, highest);
      if (!parsed || *parsed < lowest) usageError("bad value for " + option + ": " + text);
      return *parsed;
    };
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
      options.hello.reportLength = static_cast<std::uint16_t>(number(1, 4096));
    } else if (option == "--unplugged") {
      options.startUnplugged = true;
    } else {
      usageError("unknown option " + option);
    }
  }
  if (options.socketPath.empty()) usageError("--socket PATH is required");
  if (options.interactive && options.script)
    usageError("--interactive and --script exclude each other");
  if (options.interactive && !isatty(STDIN_FILENO)) usageError("--interactive needs a terminal");
  options.shape.reportLength = options.hello.reportLength;
  return options;
}

// Single key presses without echo, restored on the way out.
class RawTerminal {
 public:
  RawTerminal() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }

 private:
  termios saved_{};
  bool active_ = false;
};

class Remote {
 public:
  Remote(const Options& options, ReceiverSocket& socket)
      : options_(options),
        socket_(socket),
        readsStdin_(options.interactive || options.script == "-") {}

  // Reads a script file whole, so that a mistake stops the remote before it serves anything.
  bool LoadScriptFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
      Complain("sonavista-remote: cannot read " + path + ": " + std::strerror(errno));
      return false;
    }
    int number = 0;
    bool ok = true;
    for (std::string line; std::getline(file, line);) {
      ++number;
      if (!Queue(line, path + ":" + std::to_string(number))) ok = false;
    }
    scriptEnded_ = true;
    return ok;
  }

  int Run() {
    if (!readsStdin_ && !options_.script) scriptEnded_ = announcedEnd_ = true;
    if (options_.startUnplugged) {
      Say("unplugged");
    } else {
      if (!PlugIn()) return 1;
      Say("listening on " + options_.socketPath);
    }
    sigset_t waitMask;
    sigprocmask(SIG_SETMASK, nullptr, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGHUP);

    auto nextSlot = Clock::now() + options_.shape.period;
    while (!quit_ && stopSignal == 0) {
      RunCommands();
      if (quit_) break;

      auto wake = nextSlot;
      if (waitUntil_ && *waitUntil_ < wake) wake = *waitUntil_;
      auto left = std::chrono::ceil<std::chrono::nanoseconds>(wake - Clock::now());
      if (left < left.zero()) left = left.zero();
      timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                       static_cast<long>(left.count() % 1'000'000'000)};

      std::vector<pollfd> fds;
      for (int fd : socket_.Descriptors()) fds.push_back({fd, POLLIN, 0});
      const bool watchStdin = readsStdin_ && !stdinEnded_;
      if (watchStdin) fds.push_back({STDIN_FILENO, POLLIN, 0});
      int ready = ppoll(fds.data(), fds.size(), &timeout, &waitMask);
      if (ready < 0 && errno != EINTR) {
        Complain(std::string("sonavista-remote: poll: ") + std::strerror(errno));
        return 1;
      }
      if (ready > 0) {
        if (watchStdin && fds.back().revents != 0) ReadStdin();
        for (std::size_t i = 0; i + (watchStdin ? 1 : 0) < fds.size(); ++i) {
          if (fds[i].revents != 0) {
            socket_.Service();
            break;
          }
        }
      }
      const auto now = Clock::now();
      if (now >= nextSlot) {
        SendSlot();
        nextSlot += options_.shape.period;
        if (nextSlot <= now) nextSlot = now + options_.shape.period;  // no burst after a stall
      }
      if (waitUntil_ && now >= *waitUntil_) waitUntil_.reset();
    }
    socket_.Unplug();
    return exitCode_;
  }

 private:
  // Parses a script line and queues it; false (and a message) when it is wrong.
  bool Queue(const std::string& line, const std::string& where) {
    auto parsed = ParseCommand(line, options_.shape);
    if (auto* error = std::get_if<ParseError>(&parsed)) {
      Complain(where + ": " + error->message);
      return false;
    }
    auto& command = std::get<Command>(parsed);
    if (command.kind != Command::Kind::Reports || !command.reports.empty()) {
      commands_.push_back(std::move(command));
    }
    return true;
  }

  bool PlugIn() {
    std::string failure = socket_.Plug();
    if (failure.empty()) return true;
    Complain("sonavista-remote: " + failure);
    exitCode_ = 1;
    quit_ = true;
    return false;
  }

  bool Busy() const { return !pending_.empty() || waitUntil_ || awaiting_; }

  void RunCommands() {
    for (;;) {
      if (awaiting_) {
        const auto now = Clock::now();
        if (socket_.HasSettledClient(now - options_.shape.period)) {
          awaiting_ = false;
        } else if (awaitUntil_ && now >= *awaitUntil_) {
          Complain("await-client: no client");
          awaiting_ = false;
        }
      }
      if (quit_ || Busy()) return;
      if (commands_.empty()) break;
      Command command = std::move(commands_.front());
      commands_.pop_front();
      Start(command);
    }
    if (scriptEnded_ && !announcedEnd_) {
      announcedEnd_ = true;
      Say("end of script");
    }
  }

  void Start(Command& command) {
    switch (command.kind) {
      case Command::Kind::Reports:
        for (Report& report : command.reports) pending_.push_back(std::move(report));
        break;
      case Command::Kind::Wait:
        waitUntil_ = Clock::now() + command.duration.value_or(milliseconds(0));
        break;
      case Command::Kind::Unplug:
        socket_.Unplug();
        Say("unplugged");
        break;
      case Command::Kind::Plug:
        if (PlugIn()) Say("plugged");
        break;
      case Command::Kind::AwaitClient:
        awaiting_ = true;
        awaitUntil_.reset();
        if (command.duration) awaitUntil_ = Clock::now() + *command.duration;
        break;
      case Command::Kind::Quit:
        quit_ = true;
        break;
    }
  }

  void SendSlot() {
    if (!pending_.empty()) {
      Report report = std::move(pending_.front());
      pending_.pop_front();
      if (socket_.Plugged()) socket_.Send(report);
    } else if (socket_.Plugged()) {
      socket_.SendIdle(IdleReport(options_.shape));
    }
  }

  void ReadStdin() {
    char buffer[512];
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return;
    if (got <= 0) {
      stdinEnded_ = true;
      if (options_.interactive) {
        quit_ = true;
      } else {
        if (!input_.empty()) Queue(input_, "stdin:" + std::to_string(++stdinLine_));
        input_.clear();
        scriptEnded_ = true;
      }
      return;
    }
    if (options_.interactive) {
      Keys(std::string_view(buffer, static_cast<std::size_t>(got)));
      return;
    }
    input_.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = input_.find('\n')) != std::string::npos;) {
      Queue(input_.substr(0, end), "stdin:" + std::to_string(++stdinLine_));
      input_.erase(0, end + 1);
    }
  }

  // One read of the terminal: keys, or the escape sequence of an arrow key.
  void Keys(std::string_view keys) {
    struct Key {
      std::string_view keys;
      const char* line;
    };
    static const Key kKeys[] = {
        {"1", "press app1"},     {"2", "press app2"},    {"3", "press app3"},
        {"q", "press btn1"},     {"w", "press btn2"},    {"e", "press btn3"},
        {"r", "press btn4"},     {"t", "press btn5"},    {"+", "press volup"},
        {"=", "press volup"},    {"-", "press voldown"}, {"m", "press mute"},
        {"[", "press left"},     {"]", "press right"},   {"p", "press power"},
        {"f", "repeat 1"},       {"a", "aa 1"},          {"\x1b[A", "move 0 -8"},
        {"\x1b[B", "move 0 8"},  {"\x1b[C", "move 8 0"}, {"\x1b[D", "move -8 0"},
        {"\x1bOA", "move 0 -8"}, {"\x1bOB", "move 0 8"}, {"\x1bOC", "move 8 0"},
        {"\x1bOD", "move -8 0"},
    };
    if (keys == "\x1b") {
      quit_ = true;
      return;
    }
    // Several plain keys may come in one read; an escape sequence comes whole.
    std::vector<std::string_view> pressed;
    if (keys[0] == '\x1b') {
      pressed.push_back(keys);
    } else {
      for (std::size_t i = 0; i < keys.size(); ++i) pressed.push_back(keys.substr(i, 1));
    }
    for (std::string_view one : pressed) {
      bool known = one == "u";
      if (known) Press(socket_.Plugged() ? "unplug" : "plug");
      for (const Key& key : kKeys) {
        if (key.keys != one) continue;
        known = true;
        Press(key.line);
      }
      if (!known) Complain(KeyName(one) + " means nothing here; the keys:\n" + kInteractiveKeys);
    }
  }

  static std::string KeyName(std::string_view key) {
    if (key[0] == '\x1b') return "that key";
    if (static_cast<unsigned char>(key[0]) < 0x20 || key[0] == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(key[0]));
      return "the key " + std::string(code);
    }
    return "the key " + std::string(key);
  }

  // Keys held down repeat faster than reports go out; those beyond a short queue are dropped.
  void Press(const std::string& line) {
    if (pending_.size() + commands_.size() >= 4) return;
    Say(line.rfind("press ", 0) == 0 ? line.substr(6) : line);
    Queue(line, "key");
  }

  const Options& options_;
  ReceiverSocket& socket_;
  const bool readsStdin_;
  std::deque<Command> commands_;
  std::deque<Report> pending_;
  std::optional<Clock::time_point> waitUntil_;
  bool awaiting_ = false;
  std::optional<Clock::time_point> awaitUntil_;
  std::string input_;
  int stdinLine_ = 0;
  bool stdinEnded_ = false;
  bool scriptEnded_ = false;
  bool announcedEnd_ = false;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace
}  // namespace sv::remote

int main(int argc, char** argv) {
  using namespace sv::remote;
  const Options options = ParseOptions(argc, argv);

  // Stop signals are only let in while waiting, so none is lost between checks.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGHUP);
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  ReceiverSocket socket(options.socketPath, options.hello);
  Remote remote(options, socket);
  if (options.script && *options.script != "-" && !remote.LoadScriptFile(*options.script)) return 2;
  std::optional<RawTerminal> terminal;
  if (options.interactive) {
    terminal.emplace();
    std::fputs(kInteractiveKeys, stdout);
    std::fflush(stdout);
  }
  return remote.Run();
}
