/*
 * Runs the remote program as a child whose stdin and stdout are pipes held by the object, so tests
 * can send it script lines and wait for the lines it prints. The constructor spawns the child and
 * waits for its ready line. Run writes to input_. WaitForLine reads output_ into buffered_, which
 * persists between calls: lines before a match are dropped, and lines after it stay for the next
 * call. Stop signals and reaps the child, and the destructor calls it before closing both pipe
 * ends. Helpers count a process's open descriptors in /proc and own a temporary directory that is
 * removed with its contents.
 */
#include "RemoteProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace sv::testing {

using Clock = std::chrono::steady_clock;

RemoteProcess::RemoteProcess(const std::string& socketPath, std::vector<std::string> options) {
  int toChild[2];
  int fromChild[2];
  // O_CLOEXEC keeps these ends out of the child; the copies that dup2 makes onto stdin and stdout
  // do not carry close-on-exec, so only those survive the exec.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  std::vector<std::string> words = {SV_REMOTE_PATH, "--socket", socketPath, "--script", "-"};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must outlive the posix_spawn call.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  // posix_spawn returns an error number instead of setting errno, hence strerror(spawned) below.
  int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends so that once the child exits, a read on output_ sees end of
  // file instead of waiting out the deadline.
  close(toChild[0]);
  close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error(std::string("spawn ") + argv[0] + ": " + std::strerror(spawned));
  }
  // With socketPath "/tmp/d/receiver" and no --unplugged, this waits for "listening on
  // /tmp/d/receiver"; ready_ is false if that line does not come within the default five seconds.
  const bool unplugged = std::find(options.begin(), options.end(), "--unplugged") != options.end();
  ready_ = WaitForLine(unplugged ? "unplugged" : "listening on " + socketPath);
}

RemoteProcess::~RemoteProcess() {
  Stop();
  if (input_ >= 0) close(input_);
  if (output_ >= 0) close(output_);
}

// Appends the newline and loops because write may take fewer bytes than asked; EINTR retries, and
// any other failure or a zero write throws.
void RemoteProcess::Run(const std::string& line) {
  std::string text = line + "\n";
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = write(input_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error(std::string("write: ") + std::strerror(errno));
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

// The deadline covers the whole call, not each read. Whole lines already buffered are checked
// first, and a partial line stays buffered; e.g. with "a\nlist" buffered and line "a", it returns
// true and keeps "list".
bool RemoteProcess::WaitForLine(const std::string& line, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    for (std::size_t newline; (newline = buffered_.find('\n')) != std::string::npos;) {
      std::string got = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      if (got == line) return true;
    }
    // Remaining time is recomputed after every chunk, so several reads cannot stretch past the
    // end.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{output_, POLLIN, 0};
    int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char chunk[256];
    ssize_t got = read(output_, chunk, sizeof chunk);
    // A read of 0 means the child closed its stdout.
    if (got <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

// This returns -1 without signalling when there is no child. Resetting pid_ makes a second call,
// or the destructor after an explicit Stop, do nothing. A child ended by a signal is not WIFEXITED
// and gives -1.
int RemoteProcess::Stop() {
  if (pid_ < 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Counts the entries of /proc/<pid>/fd other than "." and "..", or returns -1 when that directory
// cannot be opened.
int OpenDescriptors(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/fd";
  DIR* directory = opendir(path.c_str());
  if (!directory) return -1;
  int count = 0;
  while (dirent* entry = readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(directory);
  return pid == getpid() ? count - 1 : count;  // not the directory stream of the count itself
}

// mkdtemp rewrites the XXXXXX in place, so the pattern must be a mutable string, and it is copied
// to path_ only after that succeeds.
TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = "/tmp/sv-receiver-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace sv::testing
