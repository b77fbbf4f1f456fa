/*
 * Serves a virtual receiver on a Unix seqpacket socket, with a background thread started by the
 * constructor. That thread polls the listener, accepts connections and sends each one the hello,
 * drops hung-up clients, and streams the set report. Plug, Unplug, Stream and Send run on the
 * caller's thread and share the listener, clients and stream state with that thread under one
 * mutex. The destructor joins the thread before Unplug, so no serve step runs on closed
 * descriptors.
 */
#include "TestReceiver.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using namespace std::chrono_literals;

// The poll time-out for each serve step, which bounds how late a stop, a new listener or a stream
// period is noticed.
constexpr auto kServeStep = 2ms;

}  // namespace

TestReceiver::TestReceiver(std::string path)
    : path_(std::move(path)), thread_([this] { Serve(); }) {}

TestReceiver::~TestReceiver() {
  stop_ = true;
  thread_.join();
  Unplug();
}

Packet TestReceiver::Hello(std::uint16_t reportLength) {
  // Each field goes out low byte first, so 0x0AD1 becomes 0xD1, 0x0A, and the hello is 4 + 4 × 2 =
  // 12 bytes.
  const std::uint16_t fields[] = {0x0AD1, 0x17F2, 0x0105, reportLength};
  Packet hello{'S', 'V', 'R', '1'};
  for (std::uint16_t field : fields) {
    hello.push_back(static_cast<std::uint8_t>(field & 0xFF));
    hello.push_back(static_cast<std::uint8_t>(field >> 8));
  }
  return hello;
}

bool TestReceiver::Plug(Packet hello) {
  Unplug();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path also needs room for the terminating NUL, so a path whose length equals its size is
  // refused.
  if (path_.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 16) != 0) {
    // close may overwrite errno, so the bind or listen error is kept for the caller.
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  // State is published only once the socket listens, so the serve thread never sees a half-made
  // listener.
  std::lock_guard lock(mutex_);
  hello_ = std::move(hello);
  listener_ = fd;
  pluggedAt_ = Clock::now();
  firstAccept_.reset();
  return true;
}

void TestReceiver::Unplug() {
  std::lock_guard lock(mutex_);
  for (int fd : clients_) close(fd);
  clients_.clear();
  if (listener_ >= 0) {
    close(listener_);
    listener_ = -1;
    // Removing the socket file lets a later Plug bind the same path again.
    unlink(path_.c_str());
  }
}

void TestReceiver::CloseClients() {
  std::lock_guard lock(mutex_);
  for (int fd : clients_) close(fd);
  clients_.clear();
}

void TestReceiver::Stream(std::chrono::milliseconds period, Packet report) {
  std::lock_guard lock(mutex_);
  streamPeriod_ = period;
  streamed_ = std::move(report);
}

int TestReceiver::Send(std::span<const std::uint8_t> packet) {
  std::lock_guard lock(mutex_);
  int took = 0;
  for (int fd : clients_) {
    if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) ++took;
  }
  return took;
}

std::optional<TestReceiver::Clock::time_point> TestReceiver::FirstAcceptSincePlug() const {
  std::lock_guard lock(mutex_);
  return firstAccept_;
}

TestReceiver::Clock::time_point TestReceiver::PluggedAt() const {
  std::lock_guard lock(mutex_);
  return pluggedAt_;
}

void TestReceiver::Serve() {
  auto nextStreamed = Clock::now();
  while (!stop_) {
    std::vector<pollfd> entries;
    {
      std::lock_guard lock(mutex_);
      if (listener_ >= 0) entries.push_back({listener_, POLLIN, 0});
    }
    poll(entries.data(), entries.size(), static_cast<int>(kServeStep.count()));
    Accept();
    DropClosed();
    std::lock_guard lock(mutex_);
    if (streamPeriod_.count() > 0 && Clock::now() >= nextStreamed) {
      // Timing from now means a late step shifts the schedule instead of sending a burst.
      nextStreamed = Clock::now() + streamPeriod_;
      for (int fd : clients_) {
        int unread = 0;
        // SIOCOUTQ counts bytes still queued; a client that has not read everything is skipped
        // this period.
        if (ioctl(fd, SIOCOUTQ, &unread) == 0 && unread > 0) continue;
        send(fd, streamed_.data(), streamed_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    }
  }
}

void TestReceiver::Accept() {
  std::lock_guard lock(mutex_);
  if (listener_ < 0) return;
  // The listener is non-blocking, so accept4 fails once the queue is drained and the loop ends.
  for (int fd; (fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    if (!firstAccept_) firstAccept_ = Clock::now();
    send(fd, hello_.data(), hello_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    clients_.push_back(fd);
  }
}

void TestReceiver::DropClosed() {
  std::lock_guard lock(mutex_);
  // Walking backwards keeps erasing from shifting entries not yet visited.
  for (std::size_t i = clients_.size(); i-- > 0;) {
    pollfd entry{clients_[i], POLLIN, 0};
    if (poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR)) != 0) {
      close(clients_[i]);
      clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}
