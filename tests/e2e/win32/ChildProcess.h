#pragma once

// A program the end-to-end tests start, its standard output and error merged and kept line by
// line by a reader thread, so that a test waits for what the program says instead of sleeping.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "UniqueHandle.h"

namespace sv::e2e {

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends the program if it still runs.
  ~ChildProcess();

  // Starts `program` with `arguments` (each quoted); false when it did not start.
  bool Start(const std::string& program, const std::vector<std::string>& arguments);

  void Write(const std::string& text);

  // Waits for the next line from the read position on that `matches`, and moves past it; nothing
  // when the program has ended or `bound` has passed first.
  std::optional<std::string> Next(const std::function<bool(const std::string&)>& matches,
                                  std::chrono::milliseconds bound = std::chrono::seconds(10));
  std::size_t ReadPosition() const { return position_; }
  // The lines said so far.
  std::vector<std::string> Lines();
  std::string Transcript();

  bool Running() const;
  // Waits at most `bound` for the program to end by itself; true once it has.
  bool AwaitEnd(std::chrono::milliseconds bound);
  DWORD ExitCode() const;
  DWORD Id() const { return id_; }
  void Terminate();

 private:
  // What the reader thread shares with the test: shared, so that a reader still blocked on a
  // pipe that a program's own child holds open may outlive this object.
  struct Output {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    bool ended = false;
  };
  static void ReadLines(UniqueHandle pipe, std::shared_ptr<Output> output);

  UniqueHandle process_;
  UniqueHandle input_;
  DWORD id_ = 0;
  std::shared_ptr<Output> output_ = std::make_shared<Output>();
  std::size_t position_ = 0;
};

// Polls `condition` until it holds or `bound` has passed; returns its last answer.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds bound = std::chrono::seconds(10));

}  // namespace sv::e2e
