#include "VirtualReceiverBus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "EventLoopRead.h"
#include "VirtualReceiverProtocol.h"

namespace sv {

namespace {

using Clock = std::chrono::steady_clock;

// How long a probe or an open waits for the hello; the receiver sends it as it accepts.
constexpr std::chrono::milliseconds kHelloWait{1000};
// Larger than any report, so that a long packet is cut rather than split.
constexpr std::size_t kPacketLimit = 4096;

class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&&) = delete;
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

Error SystemError(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

enum class Wait { Readable, TimedOut, Failed };

// Waits until the socket has a packet or an end to read, resuming after signals.
Wait WaitReadable(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{fd, POLLIN, 0};
    int ready = poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready > 0) return (entry.revents & (POLLIN | POLLHUP)) ? Wait::Readable : Wait::Failed;
    if (ready == 0) return Wait::TimedOut;
    if (errno != EINTR) return Wait::Failed;
  }
}

bool PeerHungUp(int fd) {
  pollfd entry{fd, POLLRDHUP, 0};
  return poll(&entry, 1, 0) == 1 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

struct Connection {
  Socket socket;
  VirtualReceiverHello hello;
};

Result<Connection> Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return Error{"socket path too long: " + path};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  Socket socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return SystemError("socket");
  int connected;
  do {
    connected = connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) return SystemError("connect " + path);

  if (WaitReadable(socket.fd(), kHelloWait) != Wait::Readable) {
    return Error{path + ": no hello from the receiver"};
  }
  std::array<std::uint8_t, kPacketLimit> packet;
  ssize_t got = recv(socket.fd(), packet.data(), packet.size(), 0);
  if (got < 0) return SystemError("recv " + path);
  if (got == 0 && PeerHungUp(socket.fd())) return Error{path + ": hung up before its hello"};
  auto hello = DecodeHello(std::span(packet.data(), static_cast<std::size_t>(got)));
  if (!hello) {
    return Error{path + ": not a virtual receiver: " +
                 (static_cast<std::size_t>(got) == kVirtualReceiverHelloLength
                      ? std::string("its hello does not begin with SVR1")
                      : "its hello has " + std::to_string(got) + " bytes, not " +
                            std::to_string(kVirtualReceiverHelloLength))};
  }
  return Connection{std::move(socket), *hello};
}

class VirtualReceiverDevice final : public HidDevice {
 public:
  explicit VirtualReceiverDevice(Connection connection)
      : connection_(std::move(connection)),
        read_(connection_.socket.fd(), std::min<std::size_t>(InputReportLength(), kPacketLimit),
              [this](std::span<std::uint8_t> into) { return TakePacket(into); }) {}

  std::size_t InputReportLength() const override { return connection_.hello.reportLength; }

  std::optional<HidAttributes> Attributes() const override {
    const VirtualReceiverHello& hello = connection_.hello;
    return HidAttributes{hello.vendorId, hello.productId, hello.releaseNumber};
  }

  void BeginRead(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::function<void(HidReadOutcome)> done) override {
    read_.Begin(report, timeout, std::move(done));
  }

  std::string MalformedReason() const override { return malformed_; }

 private:
  // Queued reports come before the end of a closed connection.
  HidReadOutcome TakePacket(std::span<std::uint8_t> into) {
    const int fd = connection_.socket.fd();
    for (;;) {
      ssize_t got = recv(fd, packet_.data(), packet_.size(), MSG_DONTWAIT | MSG_TRUNC);
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? HidReadOutcome::TimedOut
                                                       : HidReadOutcome::Failed;
      }
      // An empty packet reads as the end too; only a hung-up peer has ended.
      if (got == 0 && PeerHungUp(fd)) return HidReadOutcome::Failed;
      const auto length = static_cast<std::size_t>(got);
      if (length != InputReportLength()) {
        malformed_ = "a packet of " + std::to_string(length) + " bytes, not one report of " +
                     std::to_string(InputReportLength());
        return HidReadOutcome::Malformed;
      }
      std::copy_n(packet_.begin(), std::min(length, into.size()), into.begin());
      return HidReadOutcome::Report;
    }
  }

  Connection connection_;
  std::array<std::uint8_t, kPacketLimit> packet_{};
  std::string malformed_;
  EventLoopRead read_;
};

class VirtualReceiverBus final : public HidBus {
 public:
  // The watch comes first, so that a socket made while the bus first looks is not missed. Only
  // the listing is kept, not the probes (as a WatchedHidBus would): a probe that the remote
  // refused (it served another client) must be tried again on the next tick.
  VirtualReceiverBus(std::string socketPath, WatchNotice notice)
      : socketPath_(std::move(socketPath)), socketWatch_(WatchOf(socketPath_, notice)) {}

  std::vector<std::string> InterfacePaths() override {
    if (socketWatch_->ChangedSinceLastAsked() || !present_) {
      struct stat info {};
      present_ = stat(socketPath_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    }
    if (!*present_) return {};
    return {socketPath_};
  }

  Result<HidAttributes> ProbeAttributes(const std::string& path) override {
    auto connection = Connect(path);
    if (!connection) return connection.error();
    const VirtualReceiverHello& hello = connection->hello;
    return HidAttributes{hello.vendorId, hello.productId, hello.releaseNumber};
  }

  std::string Place() const override { return socketPath_; }

  // A socket that is there may be served again without a change to its directory.
  bool ChangesWakeTheLoop() const override {
    return present_ == false && socketWatch_->ChangesWakeTheLoop();
  }

  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    auto connection = Connect(path);
    if (!connection) return connection.error();
    return std::unique_ptr<HidDevice>(
        std::make_unique<VirtualReceiverDevice>(std::move(*connection)));
  }

 private:
  static std::unique_ptr<DirectoryWatch> WatchOf(const std::string& socketPath,
                                                 WatchNotice notice) {
    const std::filesystem::path path(socketPath);
    const std::string directory = path.has_parent_path() ? path.parent_path().string() : ".";
    return MakeDeviceNodeWatch(directory, path.filename().string(), notice);
  }

  std::string socketPath_;
  std::unique_ptr<DirectoryWatch> socketWatch_;
  std::optional<bool> present_;
};

}  // namespace

std::unique_ptr<HidBus> MakeVirtualReceiverBus(std::string socketPath, WatchNotice notice) {
  return std::make_unique<VirtualReceiverBus>(std::move(socketPath), notice);
}

}  // namespace sv
