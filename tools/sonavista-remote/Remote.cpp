/*
 * Drives the virtual receiver from a script file, piped standard input or keystrokes. Each line is
 * parsed into commands_, and RunCommands starts them one at a time while nothing is Busy, moving
 * reports into pending_ or setting wait, await and plug state. Run's loop sleeps in
 * RemoteIo::WaitUntil until the next period slot or an earlier wait deadline, reads standard input
 * when woken, and at each slot SendSlot sends one pending report or else an idle one. The loop
 * ends on quit_ or stopSignal, and the receiver is unplugged before exitCode_ is returned.
 */
#include "Remote.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <variant>
#include <vector>

namespace sv::remote {

using std::chrono::milliseconds;

// Printed with the help, and when an interactive remote starts.
const char* const kInteractiveKeys =
    R"(Interactive keys: 1 2 3 application keys 0 to 2, q w e r t program buttons 0 to 4,
+ - volume, m mute, arrows move the mouse, [ ] left and right button, p power,
f a repeat and AA report, u unplug or plug, Esc quits.
)";

// Set from the stop handlers and read once per loop pass in Run; sig_atomic_t keeps each read and
// write whole.
volatile std::sig_atomic_t stopSignal = 0;

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void Complain(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

Remote::Remote(const Options& options, RemoteIo& io)
    : options_(options),
      io_(io),
      receiver_(io.Receiver()),
      readsStdin_(options.interactive || options.script == "-") {}

bool Remote::LoadScriptFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) {
    Complain("sonavista-remote: cannot read " + path + ": " + std::strerror(errno));
    return false;
  }
  int number = 0;
  bool ok = true;
  for (std::string line; std::getline(file, line);) {
    ++number;
    // Every line is parsed even after an error, so all bad lines are reported at once, while the
    // good ones are still queued.
    if (!Queue(line, path + ":" + std::to_string(number))) ok = false;
  }
  scriptEnded_ = true;
  return ok;
}

int Remote::Run() {
  // With neither standard input nor a script there is nothing to finish, so "end of script" is
  // never printed.
  if (!readsStdin_ && !options_.script) scriptEnded_ = announcedEnd_ = true;
  if (options_.startUnplugged) {
    Say("unplugged");
  } else {
    if (!PlugIn()) return 1;
    Say("listening on " + options_.socketPath);
  }
  // Slots are one period apart from the start, so the first report goes out a full period after
  // plugging in.
  auto nextSlot = Clock::now() + options_.shape.period;
  while (!quit_ && stopSignal == 0) {
    RunCommands();
    if (quit_) break;

    auto wake = nextSlot;
    // A wait deadline before the next slot shortens the sleep, so the wait ends on time rather
    // than at a slot.
    if (waitUntil_ && *waitUntil_ < wake) wake = *waitUntil_;
    const bool watchStdin = readsStdin_ && !stdinEnded_;
    const Wakeup woken = io_.WaitUntil(wake, watchStdin);
    if (!woken.failure.empty()) {
      Complain("sonavista-remote: " + woken.failure);
      return 1;
    }
    if (woken.input) ReadStdin();
    const auto now = Clock::now();
    if (now >= nextSlot) {
      SendSlot();
      nextSlot += options_.shape.period;
      // After a stall the schedule restarts from now: with a 10 ms period, a slot due at 100 and a
      // wake at 135, nextSlot becomes 110, which is not after 135, so it is reset to 145 and only
      // one report goes out for the missed slots.
      if (nextSlot <= now) nextSlot = now + options_.shape.period;  // no burst after a stall
    }
    // Clearing the wait after this pass's slot lets RunCommands see Busy false on the next pass.
    if (waitUntil_ && now >= *waitUntil_) waitUntil_.reset();
  }
  receiver_.Unplug();
  return exitCode_;
}

bool Remote::Queue(const std::string& line, const std::string& where) {
  auto parsed = ParseCommand(line, options_.shape);
  if (auto* error = std::get_if<ParseError>(&parsed)) {
    Complain(where + ": " + error->message);
    return false;
  }
  auto& command = std::get<Command>(parsed);
  // Blank and comment-only lines parse into a command without reports and are not queued, so they
  // take no slot.
  if (command.kind != Command::Kind::Reports || !command.reports.empty()) {
    commands_.push_back(std::move(command));
  }
  return true;
}

bool Remote::PlugIn() {
  std::string failure = receiver_.Plug();
  if (failure.empty()) return true;
  Complain("sonavista-remote: " + failure);
  // A failed plug ends the remote with status 1, whether at startup or from a plug command.
  exitCode_ = 1;
  quit_ = true;
  return false;
}

void Remote::RunCommands() {
  for (;;) {
    // An await ends once some client has been connected since at least one period ago, or with a
    // message at its deadline; without a deadline it waits for as long as it takes.
    if (awaiting_) {
      const auto now = Clock::now();
      if (receiver_.HasSettledClient(now - options_.shape.period)) {
        awaiting_ = false;
      } else if (awaitUntil_ && now >= *awaitUntil_) {
        Complain("await-client: no client");
        awaiting_ = false;
      }
    }
    // Commands start only while nothing is pending, waiting or awaiting, so they keep their order;
    // several instant ones, such as plug and unplug, can start in a single call.
    if (quit_ || Busy()) return;
    if (commands_.empty()) break;
    Command command = std::move(commands_.front());
    commands_.pop_front();
    Start(command);
  }
  // Reached only with an empty queue and nothing busy, so the line is printed once, after the last
  // report has gone out.
  if (scriptEnded_ && !announcedEnd_) {
    announcedEnd_ = true;
    Say("end of script");
  }
}

void Remote::Start(Command& command) {
  switch (command.kind) {
    case Command::Kind::Reports:
      for (Report& report : command.reports) pending_.push_back(std::move(report));
      break;
    case Command::Kind::Wait:
      // Parsing always gives wait a duration; a missing one would wait zero milliseconds.
      waitUntil_ = Clock::now() + command.duration.value_or(milliseconds(0));
      break;
    case Command::Kind::Unplug:
      receiver_.Unplug();
      Say("unplugged");
      break;
    case Command::Kind::Plug:
      if (PlugIn()) Say("plugged");
      break;
    case Command::Kind::AwaitClient:
      awaiting_ = true;
      // Each await-client drops any earlier deadline; without MS it has none.
      awaitUntil_.reset();
      if (command.duration) awaitUntil_ = Clock::now() + *command.duration;
      break;
    case Command::Kind::Quit:
      quit_ = true;
      break;
  }
}

void Remote::SendSlot() {
  if (!pending_.empty()) {
    Report report = std::move(pending_.front());
    pending_.pop_front();
    // Reports are taken from pending_ even while unplugged, so the script keeps its timing and
    // those reports are lost rather than delayed.
    if (receiver_.Plugged()) receiver_.Send(report);
  } else if (receiver_.Plugged()) {
    // Idle reports go through SendIdle, which may pass over clients that still hold unread data.
    receiver_.SendIdle(IdleReport(options_.shape));
  }
}

void Remote::ReadStdin() {
  char buffer[512];
  const long got = io_.ReadInput(buffer, sizeof buffer);
  // -1 means nothing can be read now; the next wake tries again.
  if (got < 0) return;
  if (got == 0) {
    stdinEnded_ = true;
    // End of input quits an interactive remote, but a piped script keeps serving, and a last line
    // without a newline is still queued.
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
  // Only complete lines are queued; a partial line waits in input_, e.g. reads of "press a" and
  // "pp1\n" make the single line "press app1".
  for (std::size_t end; (end = input_.find('\n')) != std::string::npos;) {
    Queue(input_.substr(0, end), "stdin:" + std::to_string(++stdinLine_));
    input_.erase(0, end + 1);
  }
}

void Remote::Keys(std::string_view keys) {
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
  // A lone Escape byte in one read quits; arrow keys arrive as longer sequences that begin with
  // it.
  if (keys == "\x1b") {
    quit_ = true;
    return;
  }
  // Several plain keys may come in one read; an escape sequence comes whole.
  std::vector<std::string_view> pressed;
  // A read beginning with Escape is matched whole against the table; an unknown sequence is
  // reported as "that key".
  if (keys[0] == '\x1b') {
    pressed.push_back(keys);
  } else {
    for (std::size_t i = 0; i < keys.size(); ++i) pressed.push_back(keys.substr(i, 1));
  }
  for (std::string_view one : pressed) {
    // u has no fixed line: it unplugs or plugs depending on the current state.
    bool known = one == "u";
    if (known) Press(receiver_.Plugged() ? "unplug" : "plug");
    for (const Key& key : kKeys) {
      if (key.keys != one) continue;
      known = true;
      Press(key.line);
    }
    if (!known) Complain(KeyName(one) + " means nothing here; the keys:\n" + kInteractiveKeys);
  }
}

std::string Remote::KeyName(std::string_view key) {
  if (key[0] == '\x1b') return "that key";
  // Control bytes and DEL are shown in hex, e.g. Tab as 0x09, since they would print invisibly.
  if (static_cast<unsigned char>(key[0]) < 0x20 || key[0] == 0x7f) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(key[0]));
    return "the key " + std::string(code);
  }
  return "the key " + std::string(key);
}

void Remote::Press(const std::string& line) {
  // At most four commands and reports may wait; a press beyond that is dropped silently, without
  // being echoed.
  if (pending_.size() + commands_.size() >= 4) return;
  // Echoes the line without a "press " prefix: "press mute" prints "mute", while "move 8 0" prints
  // as it is.
  Say(line.rfind("press ", 0) == 0 ? line.substr(6) : line);
  Queue(line, "key");
}

}  // namespace sv::remote
