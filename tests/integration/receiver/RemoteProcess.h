#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace sv::testing {

// A sonavista-remote child process reading its script from a pipe. Stopped with SIGTERM when
// the object goes.
class RemoteProcess {
 public:
  // Starts the remote at `socketPath` with `--script -` and the extra options, and waits for its
  // ready line ("unplugged" with --unplugged).
  RemoteProcess(const std::string& socketPath, std::vector<std::string> options = {});
  ~RemoteProcess();
  RemoteProcess(const RemoteProcess&) = delete;
  RemoteProcess& operator=(const RemoteProcess&) = delete;

  // Sends one script line.
  void Run(const std::string& line);
  // Waits for an output line equal to `line`, skipping others; false when the deadline passes or
  // the remote ends first.
  bool WaitForLine(const std::string& line,
                   std::chrono::milliseconds deadline = std::chrono::seconds(5));
  // SIGTERM, then waits for the exit; the exit status, or -1 when it did not end normally.
  int Stop();
  pid_t Pid() const { return pid_; }
  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
  bool ready_ = false;
};

// Open descriptors of a process, counted in /proc.
int OpenDescriptors(pid_t pid);

// A private directory for sockets, removed with what is left in it.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace sv::testing
