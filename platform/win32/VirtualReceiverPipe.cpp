/*
 * Presents a virtual receiver on a message-mode named pipe as a HID bus with one device. Connect
 * opens the pipe for overlapped I/O, switches it to message mode and reads a hello. The hello's
 * ids answer probes, and its report length describes the device. The device then reads one message
 * per report through OverlappedRead, which passes each finished read to Classify. A message of the
 * wrong length counts as Malformed, and the rest of an oversize message is drained so that the
 * next read starts on a new message.
 */
#include "VirtualReceiverPipe.h"

#include <windows.h>

#include <array>
#include <optional>

#include "OverlappedRead.h"
#include "SystemError.h"
#include "UniqueHandle.h"
#include "VirtualReceiverProtocol.h"
#include "WideText.h"

namespace sv {

namespace {

constexpr std::string_view kPipePrefix = R"(\\.\pipe\)";
// How long a probe or an open waits for the hello; the receiver sends it as it connects.
constexpr DWORD kHelloWaitMs = 1000;
// Larger than any report, so that a long message is refused whole rather than split.
constexpr std::size_t kPacketLimit = 4096;

struct Connection {
  UniqueHandle pipe;
  VirtualReceiverHello hello;
};

// One message read synchronously on a pipe opened for overlapped I/O: what arrived, and the
// error (ERROR_MORE_DATA for a longer message, whose rest stays in the pipe).
struct Message {
  DWORD error = 0;
  DWORD count = 0;
};

// Starts an overlapped read and waits on its event for up to waitMs, cancelling the read on
// time-out. GetOverlappedResult then collects the outcome, which is ERROR_OPERATION_ABORTED for a
// cancelled read unless the data came in first.
Message ReadMessage(HANDLE pipe, std::span<std::uint8_t> into, DWORD waitMs) {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  Message message;
  if (!ReadFile(pipe, into.data(), static_cast<DWORD>(into.size()), nullptr, &overlapped)) {
    const DWORD error = GetLastError();
    // A read that failed at once never started: the overlapped result says nothing of it.
    if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) return Message{error, 0};
    // ERROR_MORE_DATA from the call itself means part of a message was already read, so there is
    // nothing to wait for.
    if (error == ERROR_IO_PENDING &&
        WaitForSingleObject(overlapped.hEvent, waitMs) != WAIT_OBJECT_0) {
      CancelIoEx(pipe, &overlapped);
    }
  }
  // The blocking wait is needed even after a cancel: the buffer and OVERLAPPED live in this frame
  // and must outlast the system's use of them.
  if (!GetOverlappedResult(pipe, &overlapped, &message.count, TRUE)) message.error = GetLastError();
  return message;
}

// Reads what is left of a message longer than the buffer.
void DiscardRestOfMessage(HANDLE pipe) {
  std::array<std::uint8_t, kPacketLimit> scratch;
  // A zero wait is enough because the rest of the message is already in the pipe; the loop stops
  // at the last piece (error 0) or at any other failure.
  while (ReadMessage(pipe, scratch, 0).error == ERROR_MORE_DATA) {
  }
}

Result<Connection> Connect(const std::string& path) {
  const std::wstring widePath = WideFromUtf8(path);
  // Opened for overlapped I/O so that reads can be timed out and cancelled; FILE_WRITE_ATTRIBUTES
  // is the access SetNamedPipeHandleState needs to change the read mode.
  UniqueHandle pipe(CreateFileW(widePath.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  if (!pipe.valid()) return LastError("cannot connect to", path);
  // In message mode each read returns one whole message, or ERROR_MORE_DATA with part of a longer
  // one.
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) {
    return LastError("cannot read messages from", path);
  }
  std::array<std::uint8_t, kPacketLimit> packet;
  const Message message = ReadMessage(pipe.get(), packet, kHelloWaitMs);
  if (message.error == ERROR_OPERATION_ABORTED) return Error{path + ": no hello from the receiver"};
  if (message.error == ERROR_BROKEN_PIPE || message.error == ERROR_PIPE_NOT_CONNECTED) {
    return Error{path + ": hung up before its hello"};
  }
  if (message.error != 0 && message.error != ERROR_MORE_DATA) {
    return Error{"cannot read " + path + ": " + SystemMessage(message.error)};
  }
  auto hello =
      message.error == 0 ? DecodeHello(std::span(packet.data(), message.count)) : std::nullopt;
  if (!hello) {
    // The reason depends on the failure: the right length means a wrong signature, ERROR_MORE_DATA
    // means the hello was over kPacketLimit, and otherwise the byte count names the wrong length,
    // e.g. "its hello has 3 bytes, not " followed by the expected length.
    return Error{path + ": not a virtual receiver: " +
                 (message.error == 0 && message.count == kVirtualReceiverHelloLength
                      ? std::string("its hello does not begin with SVR1")
                  : message.error == ERROR_MORE_DATA
                      ? "its hello is longer than " + std::to_string(kPacketLimit) + " bytes"
                      : "its hello has " + std::to_string(message.count) + " bytes, not " +
                            std::to_string(kVirtualReceiverHelloLength))};
  }
  return Connection{std::move(pipe), *hello};
}

class VirtualReceiverDevice final : public HidDevice {
 public:
  // connection_ is declared before read_, so it is initialised first and its pipe handle is open
  // when read_ takes it. Members are destroyed in reverse order, so read_ cancels its read before
  // the pipe closes.
  explicit VirtualReceiverDevice(Connection connection)
      : connection_(std::move(connection)),
        read_(connection_.pipe.get(), kPacketLimit,
              [this](std::span<const std::uint8_t> got, DWORD error) {
                return Classify(got, error);
              }) {}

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
  // OverlappedRead calls this for each finished read. The reason is kept for MalformedReason: with
  // a report length of 8, a 5-byte message gives "a packet of 5 bytes, not one report of 8".
  HidReadOutcome Classify(std::span<const std::uint8_t> got, DWORD error) {
    if (error == ERROR_MORE_DATA) {
      // Drained now, so that the next read starts at the following message rather than partway
      // through this one.
      DiscardRestOfMessage(connection_.pipe.get());
      malformed_ = "a packet longer than " + std::to_string(kPacketLimit) +
                   " bytes, not one report of " + std::to_string(InputReportLength());
      return HidReadOutcome::Malformed;
    }
    if (got.size() != InputReportLength()) {
      malformed_ = "a packet of " + std::to_string(got.size()) + " bytes, not one report of " +
                   std::to_string(InputReportLength());
      return HidReadOutcome::Malformed;
    }
    return HidReadOutcome::Report;
  }

  Connection connection_;
  std::string malformed_;
  OverlappedRead read_;
};

class VirtualReceiverPipeBus final : public HidBus {
 public:
  explicit VirtualReceiverPipeBus(std::string pipePath) : pipePath_(std::move(pipePath)) {}

  // A pipe whose instances all serve other clients still counts: its probe says so.
  std::vector<std::string> InterfacePaths() override {
    const std::wstring widePath = WideFromUtf8(pipePath_);
    // A one-millisecond wait only asks whether the pipe exists; a pipe whose instances are all
    // busy fails with another error and is still listed.
    if (!WaitNamedPipeW(widePath.c_str(), 1) && GetLastError() == ERROR_FILE_NOT_FOUND) return {};
    return {pipePath_};
  }

  Result<HidAttributes> ProbeAttributes(const std::string& path) override {
    auto connection = Connect(path);
    if (!connection) return connection.error();
    const VirtualReceiverHello& hello = connection->hello;
    return HidAttributes{hello.vendorId, hello.productId, hello.releaseNumber};
  }

  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    auto connection = Connect(path);
    if (!connection) return connection.error();
    return std::unique_ptr<HidDevice>(
        std::make_unique<VirtualReceiverDevice>(std::move(*connection)));
  }

  std::string Place() const override { return pipePath_; }

 private:
  std::string pipePath_;
};

}  // namespace

std::string VirtualReceiverPipePath(std::string_view name) {
  // A name is kept as a path only if it is longer than the prefix and starts with it, ignoring
  // case; anything else, including the bare prefix, gets the prefix added.
  if (name.size() > kPipePrefix.size() &&
      CompareStringOrdinal(WideFromUtf8(name.substr(0, kPipePrefix.size())).c_str(), -1,
                           WideFromUtf8(kPipePrefix).c_str(), -1, TRUE) == CSTR_EQUAL) {
    return std::string(name);
  }
  return std::string(kPipePrefix) + std::string(name);
}

std::unique_ptr<HidBus> MakeVirtualReceiverPipeBus(std::string pipePath) {
  return std::make_unique<VirtualReceiverPipeBus>(std::move(pipePath));
}

}  // namespace sv
