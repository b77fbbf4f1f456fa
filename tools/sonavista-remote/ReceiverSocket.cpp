/*
 * Serves the virtual receiver over a Unix-domain SOCK_SEQPACKET socket. Plug binds and listens on
 * the path, first clearing a leftover socket file that nobody answers at. Service accepts clients
 * and greets each with the encoded hello before listing it, and Send and SendIdle push one report
 * datagram to every listed client. Each client is kept with the time it was accepted, which
 * HasSettledClient compares with a cut-off. A client whose send fails with anything but EAGAIN, or
 * that becomes readable, is closed and erased; loops that may drop walk the vector from its end so
 * an erase skips nothing.
 */
#include "ReceiverSocket.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sv::remote {

namespace {

// Builds the message from the call's name and the current errno text, so it has to run before
// anything else can change errno.
std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// Fills a sockaddr_un for the path; false for an empty path or one whose terminating NUL would not
// fit, e.g. a path exactly sizeof sun_path characters long.
bool Address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when a receiver answers at the path.
bool SomeoneListens(const sockaddr_un& address) {
  // A throwaway blocking connection attempt: it succeeds only when something accepts at the
  // address, and any failure, including no such file, counts as nobody listening.
  int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  bool answered = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return answered;
}

// A socket file that nobody serves any more.
bool StaleSocket(const sockaddr_un& address) {
  struct stat info {};
  // Only an existing socket file can be stale; a regular file at the path is never reported, so
  // Plug will not unlink it.
  if (stat(address.sun_path, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  return !SomeoneListens(address);
}

}  // namespace

ReceiverSocket::ReceiverSocket(std::string path, VirtualReceiverHello hello)
    : path_(std::move(path)), hello_(hello) {}

ReceiverSocket::~ReceiverSocket() { Unplug(); }

std::string ReceiverSocket::Plug() {
  if (Plugged()) return {};
  sockaddr_un address;
  if (!Address(path_, address)) return "socket path empty or too long: " + path_;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Reason("socket");
  auto bindTo = [&] {
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  bool bound = bindTo();
  // On EADDRINUSE the path is unlinked and bound once more only when it is a socket nobody answers
  // on; a live receiver keeps its file and Plug returns the bind error.
  if (!bound && errno == EADDRINUSE && StaleSocket(address)) {
    unlink(path_.c_str());
    bound = bindTo();
  }
  // Backlog of 16 pending connections; on either failure the descriptor is closed and the error
  // text returned, while an empty string means success.
  if (!bound || listen(fd, 16) != 0) {
    std::string reason = Reason((bound ? "listen " : "bind ") + path_);
    close(fd);
    return reason;
  }
  listener_ = fd;
  return {};
}

void ReceiverSocket::Unplug() {
  while (!clients_.empty()) Drop(clients_.size() - 1);
  if (listener_ >= 0) {
    close(listener_);
    listener_ = -1;
    // The file is removed only while a listener was open, so a second Unplug, such as the
    // destructor's after an explicit one, leaves the path alone.
    unlink(path_.c_str());
  }
}

std::vector<int> ReceiverSocket::Descriptors() const {
  std::vector<int> fds;
  if (listener_ >= 0) fds.push_back(listener_);
  for (const Client& client : clients_) fds.push_back(client.fd);
  return fds;
}

void ReceiverSocket::Service() {
  if (listener_ >= 0) {
    for (;;) {
      // The listener is non-blocking, so accept4 fails once no connection is pending, which ends
      // the loop.
      int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) break;
      auto hello = EncodeHello(hello_);
      // A client that cannot take the whole hello in one send is closed and never listed, so every
      // listed client has been greeted.
      if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(hello.size())) {
        close(fd);
        continue;
      }
      clients_.push_back({fd, Clock::now()});
    }
  }
  // Clients send nothing; a readable client has closed (or misbehaves and is dropped).
  for (std::size_t i = clients_.size(); i-- > 0;) {
    pollfd entry{clients_[i].fd, POLLIN, 0};
    if (poll(&entry, 1, 0) > 0) Drop(i);
  }
}

void ReceiverSocket::Send(const Report& report) {
  for (std::size_t i = clients_.size(); i-- > 0;) {
    if (!SendTo(clients_[i], report)) Drop(i);
  }
}

void ReceiverSocket::SendIdle(const Report& report) {
  for (std::size_t i = clients_.size(); i-- > 0;) {
    int unread = 0;
    // SIOCOUTQ gives the bytes still queued in the socket; a client with unread data skips this
    // idle report, while a failed ioctl falls through to sending.
    if (ioctl(clients_[i].fd, SIOCOUTQ, &unread) == 0 && unread > 0) continue;
    if (!SendTo(clients_[i], report)) Drop(i);
  }
}

bool ReceiverSocket::HasSettledClient(Clock::time_point settled) const {
  for (const Client& client : clients_) {
    // since is the accept time, so a client counts once it was accepted at or before the cut-off.
    if (client.since <= settled) return true;
  }
  return false;
}

bool ReceiverSocket::SendTo(const Client& client, const Report& report) {
  // A full socket (EAGAIN) loses this report but keeps the client; any other error, such as a
  // closed peer (no SIGPIPE, thanks to MSG_NOSIGNAL), makes the caller drop it.
  if (send(client.fd, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) return true;
  return errno == EAGAIN || errno == EWOULDBLOCK;
}

void ReceiverSocket::Drop(std::size_t index) {
  close(clients_[index].fd);
  clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace sv::remote
