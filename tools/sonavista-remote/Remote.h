#pragma once

#include <chrono>
#include <csignal>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "RemoteIo.h"
#include "RemoteScript.h"

namespace sv::remote {

using Clock = std::chrono::steady_clock;

// What the command line asks of the remote.
struct Options {
  std::string socketPath;
  StreamShape shape;
  std::optional<std::string> script;
  bool interactive = false;
  bool startUnplugged = false;
  VirtualReceiverHello hello{0x0AD1, 0x17F2, 0x0105, 4};
};

// The interactive remote's keys, as the help and a key that means nothing show them.
extern const char* const kInteractiveKeys;

// The stop signal that arrived (SIGTERM, SIGINT, SIGHUP), 0 while none has: the remote ends at
// its next look.
extern volatile std::sig_atomic_t stopSignal;

// A line for standard output, flushed at once: the tests wait on them.
void Say(const std::string& line);
void Complain(const std::string& line);

// Serves the virtual receiver: one report per period while plugged in, idle ones between the
// presses that a script or the keyboard asks for, and plugs and unplugs as told.
class Remote {
 public:
  Remote(const Options& options, RemoteIo& io);

  // Reads a script file whole, so that a mistake stops the remote before it serves anything.
  bool LoadScriptFile(const std::string& path);
  // Serves until a script's quit, Esc or a stop signal; returns the exit status.
  int Run();

 private:
  // Parses a script line and queues it; false (and a message) when it is wrong.
  bool Queue(const std::string& line, const std::string& where);
  bool PlugIn();
  bool Busy() const { return !pending_.empty() || waitUntil_ || awaiting_; }
  void RunCommands();
  void Start(Command& command);
  void SendSlot();
  void ReadStdin();
  // One read of the terminal: keys, or the escape sequence of an arrow key.
  void Keys(std::string_view keys);
  static std::string KeyName(std::string_view key);
  // Keys held down repeat faster than reports go out; those beyond a short queue are dropped.
  void Press(const std::string& line);

  const Options& options_;
  RemoteIo& io_;
  ReceiverEnd& receiver_;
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

}  // namespace sv::remote
