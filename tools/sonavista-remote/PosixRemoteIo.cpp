// The remote's contact with a POSIX system: the Unix-domain socket, the terminal and the signals.

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "ReceiverSocket.h"
#include "Remote.h"
#include "RemoteIo.h"

namespace sv::remote {

namespace {

// Only records the signal's number.
void OnStopSignal(int signal) { stopSignal = signal; }

class PosixRemoteIo final : public RemoteIo {
 public:
  PosixRemoteIo(const std::string& path, VirtualReceiverHello hello)
      : path_(path), socket_(path, hello) {
    // Stop signals are only let in while waiting, so none is lost between checks.
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, signal);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
    // With SIGPIPE ignored, writing to a socket whose client has left fails with EPIPE instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
    sigprocmask(SIG_SETMASK, nullptr, &waitMask_);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigdelset(&waitMask_, signal);
  }

  ~PosixRemoteIo() override {
    if (rawTerminal_) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal_);
  }

  ReceiverEnd& Receiver() override { return socket_; }
  std::string Address() const override { return path_; }

  bool InputIsTerminal() override { return isatty(STDIN_FILENO) != 0; }

  void MakeInputRaw() override {
    if (tcgetattr(STDIN_FILENO, &savedTerminal_) != 0) return;
    termios raw = savedTerminal_;
    // Canonical mode and echo are turned off. With VMIN 1 and VTIME 0, a read returns once a
    // single key arrives. The destructor restores the saved settings only if this change took
    // effect.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    rawTerminal_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }

  Wakeup WaitUntil(Clock::time_point deadline, bool watchInput) override {
    // Rounded up and clamped at zero. For example, 1.5 s left gives a timespec of {1, 500000000}.
    auto left = std::chrono::ceil<std::chrono::nanoseconds>(deadline - Clock::now());
    if (left < left.zero()) left = left.zero();
    timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                     static_cast<long>(left.count() % 1'000'000'000)};

    std::vector<pollfd> fds;
    for (int fd : socket_.Descriptors()) fds.push_back({fd, POLLIN, 0});
    if (watchInput) fds.push_back({STDIN_FILENO, POLLIN, 0});
    const int ready = ppoll(fds.data(), fds.size(), &timeout, &waitMask_);
    Wakeup woken;
    // EINTR is not a failure: an interrupted wait, like a timeout, returns a wakeup with nothing
    // set.
    if (ready < 0 && errno != EINTR) woken.failure = std::string("poll: ") + std::strerror(errno);
    if (ready <= 0) return woken;
    // When stdin is watched it is the last entry, so the socket loop leaves it out. Any event on a
    // socket triggers one Service call.
    woken.input = watchInput && fds.back().revents != 0;
    for (std::size_t i = 0; i + (watchInput ? 1 : 0) < fds.size(); ++i) {
      if (fds[i].revents != 0) {
        socket_.Service();
        break;
      }
    }
    return woken;
  }

  long ReadInput(char* buffer, std::size_t size) override {
    const ssize_t got = read(STDIN_FILENO, buffer, size);
    // Returns -1 for an interrupted read, and 0 for other errors and for end of input.
    if (got < 0 && errno == EINTR) return -1;
    return got < 0 ? 0 : static_cast<long>(got);
  }

 private:
  std::string path_;
  ReceiverSocket socket_;
  sigset_t waitMask_{};
  termios savedTerminal_{};
  bool rawTerminal_ = false;
};

}  // namespace

std::unique_ptr<RemoteIo> MakeRemoteIo(const std::string& address, VirtualReceiverHello hello) {
  return std::make_unique<PosixRemoteIo>(address, hello);
}

}  // namespace sv::remote
