/*
 * Spawns a program with its standard output on a pipe and hands that output back line by line to
 * callers who wait up to a deadline. Next reads chunks into partial_, moves each complete line
 * into lines_, and advances position_ past every line it inspects. Each line is therefore offered
 * to a matcher at most once, while Transcript still shows all of them. End or the destructor stops
 * the child with SIGTERM and reaps it.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace sv::test {

using namespace std::chrono_literals;

// A child whose standard output is read line by line.
class Child {
 public:
  explicit Child(std::vector<std::string> arguments) {
    int pipes[2];
    // If the pipe fails, pid_ and out_ stay -1 and Started reports false.
    if (pipe2(pipes, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // argv[0] must be a path, because posix_spawn does not search PATH. On failure pid_ is set
    // back to -1.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Only the child keeps a write end now, so read returns 0 once it exits and Next stops early
    // instead of waiting out its limit.
    close(pipes[1]);
    out_ = pipes[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // The next line that `matches`, waiting at most `limit`.
  template <typename Matches>
  std::optional<std::string> Next(Matches matches, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      while (position_ < lines_.size()) {
        // A line that does not match is consumed anyway, so a later Next never sees it.
        const std::string& line = lines_[position_++];
        if (matches(line)) return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd descriptor{out_, POLLIN, 0};
      // A timeout or an interrupted poll loops back, where the deadline check returns nullopt.
      if (poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      // End of file or a read error. Text after the last newline stays in partial_ and is never
      // returned.
      if (n <= 0) return std::nullopt;
      partial_.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
      }
    }
  }
  std::optional<std::string> NextStartingWith(const std::string& prefix,
                                              std::chrono::milliseconds limit = 10s) {
    return Next([&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, limit);
  }
  bool Started() const { return pid_ > 0; }
  // Every line read so far, for failure messages.
  std::string Transcript() const {
    std::string text;
    for (const std::string& line : lines_) text += line + '\n';
    return text;
  }
  void Signal(int number) {
    if (pid_ > 0) kill(pid_, number);
  }
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::vector<std::string> lines_;
  std::size_t position_ = 0;
  std::string partial_;
};

}  // namespace sv::test
