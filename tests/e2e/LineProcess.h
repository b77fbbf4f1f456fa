#pragma once

#include <sys/types.h>

#include <QProcess>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Polls `condition` until it holds or `timeout` has passed; returns its last answer.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Live processes, zombies left out, whose command line holds `text` (`atStart`: begins with it).
std::vector<pid_t> ProcessesWith(const std::string& text, bool atStart = false);

// What LineProcess::Next waits for: a line that is `wanted`, or one that begins with `prefix`.
std::function<bool(const std::string&)> Is(const std::string& wanted);
std::function<bool(const std::string&)> StartsWith(const std::string& prefix);

// A child process whose output (standard output and error merged) is kept line by line, so that
// a test can wait for what the process says instead of sleeping.
class LineProcess {
 public:
  // Starts the program with `environment` added to the test's own; false when it did not start.
  bool Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::pair<std::string, std::string>>& environment = {});
  // SIGTERM, and SIGKILL when it has not ended after a while.
  ~LineProcess();

  // Writes to the process's standard input.
  void Write(const std::string& text);
  void CloseInput();

  // Waits for the next line, from the read position on, that `matches`; the read position moves
  // past it. Nothing when the timeout passes or the process has ended first.
  std::optional<std::string> Next(const std::function<bool(const std::string&)>& matches,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
  std::optional<std::string> NextStartingWith(
      const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Every line so far (reads what has arrived, without waiting).
  const std::vector<std::string>& Lines();
  std::size_t ReadPosition() const { return position_; }
  // Everything said so far, for failure messages.
  std::string Transcript();

  bool Running();
  // Started, not ended by Terminate, and no longer running.
  bool EndedByItself() { return started_ && !terminated_ && !Running(); }
  qint64 Pid() const { return process_.processId(); }
  // Sends SIGTERM and waits for the end; false when it did not end within the timeout.
  bool Terminate(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The process's end: exited normally, and with which code.
  bool ExitedNormally() const { return process_.exitStatus() == QProcess::NormalExit; }
  int ExitCode() const { return process_.exitCode(); }

 private:
  void Take();

  QProcess process_;
  std::string partial_;
  std::vector<std::string> lines_;
  std::size_t position_ = 0;
  bool started_ = false;
  bool terminated_ = false;
};
