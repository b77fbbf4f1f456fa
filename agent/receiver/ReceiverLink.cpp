/*
 * Finds, opens and reads the remote's HID receiver, and turns its reports into button codes.
 * ConnectReceiver searches the bus for the receiver's vendor and product identifiers, checks the
 * input report length, and records the path. A non-empty path is the link's "up" state. Close and
 * ClearLink drop the device and tell onClosed_ and onSettled_. ReadReport starts a read into
 * report_ through the event loop and closes the link on a time-out or a failure; ReadButtonCode
 * then classifies and decodes report_. Refusals and malformed reports are logged once until the
 * reason changes or a good link or report comes.
 */
#include "ReceiverLink.h"

#include <utility>

#include "ReportDecoder.h"

namespace sv {

namespace {

// "0x0AD1". Written out by hand: the message is made on every tick while no receiver is plugged.
void AppendHex4(std::string& text, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text += "0x";
  // The shifts 12, 8, 4 and 0 give four digits, most significant first, keeping leading zeros:
  // 0x00FF gives "0x00FF".
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
}

}  // namespace

Result<std::string> FindReceiverPath(HidBus& bus, std::uint16_t vendorId, std::uint16_t productId) {
  std::string unreadable;
  for (const std::string& path : bus.InterfacePaths()) {
    auto attributes = bus.ProbeAttributes(path);
    if (!attributes) {
      // Each interface that could not be probed adds "; " and its error, so the reasons follow the
      // main message in bus order.
      unreadable += "; " + attributes.error().message;
    } else if (attributes->vendorId == vendorId && attributes->productId == productId) {
      // The first match wins; the interfaces after it are not probed.
      return path;
    }
  }
  const std::string place = bus.Place();
  std::string message;
  // The fixed words and the two numbers come to fewer than 64 characters.
  message.reserve(64 + place.size() + unreadable.size());
  message += "receiver not found";
  if (!place.empty()) message.append(" at ").append(place);
  message += " (vendor ";
  AppendHex4(message, vendorId);
  message += ", product ";
  AppendHex4(message, productId);
  message += ')';
  message += unreadable;
  return Error{std::move(message)};
}

ReceiverLink::ReceiverLink(HidBus& bus, std::function<void()> onClosed,
                           std::function<void(bool connected)> onSettled)
    : bus_(bus), onClosed_(std::move(onClosed)), onSettled_(std::move(onSettled)) {}

ReceiverLink::~ReceiverLink() = default;

void ReceiverLink::Configure(std::chrono::milliseconds readTimeout, std::uint8_t aaAllowance) {
  readTimeout_ = readTimeout;
  aaAllowance_ = aaAllowance;
}

void ReceiverLink::SetLog(std::function<void(std::string_view)> log) { log_ = std::move(log); }

bool ReceiverLink::ConnectReceiver() {
  if (!IsReceiverConnected()) {
    auto found = FindReceiverPath(bus_, kReceiverVendorId, kReceiverProductId);
    // True only when no interface matched. A receiver that was found but refused leaves this
    // false, and NothingToFindUntilTheLoopWakes depends on that.
    noneFound_ = !found;
    std::string path = found ? *found : std::string();
    std::unique_ptr<HidDevice> device;
    if (!found) {
      LogRefusal(found.error().message);
    } else {
      auto opened = bus_.Open(path);
      if (!opened) {
        LogRefusal("receiver not opened: " + opened.error().message);
      } else if (const std::size_t length = (*opened)->InputReportLength();
                 length < kMinReportLength || length > kMaxReportLength) {
        LogRefusal("receiver refused: " + path + " has input reports of " + std::to_string(length) +
                   " bytes; " + std::to_string(kMinReportLength) + " to " +
                   std::to_string(kMaxReportLength) + " are expected");
      } else {
        device = std::move(*opened);
      }
    }
    if (device) {
      lastRefusal_.clear();
      malformedLogged_ = false;
      receiverPath_ = std::move(path);
      device_ = std::move(device);
      inputReportLength_ = device_->InputReportLength();
      // Never cleared in this file, so every read after the first connection can proceed.
      readEventMade_ = true;
      ++connections_;
      // Set by PauseReceiver only when the link was up; the first connection after such a pause
      // logs as a resume.
      if (paused_) {
        Log("receiver resumed");
      } else {
        Log((connections_ == 1 ? "receiver connected: " : "receiver reconnected: ") +
            receiverPath_);
      }
      paused_ = false;
    } else {
      // Gone meanwhile: whatever links it next is a reconnection, not the end of the pause.
      paused_ = false;
      // ClearLink calls onClosed_ even when no link existed, so the dispatcher's repeat state is
      // cleared after every failed attempt.
      ClearLink();
    }
  }
  const bool connected = IsReceiverConnected();
  // Called after every ConnectReceiver, including when the link was already up.
  if (onSettled_) onSettled_(connected);
  return connected;
}

void ReceiverLink::DisconnectReceiver() { Close("receiver disconnected: closed"); }

void ReceiverLink::PauseReceiver(std::string_view activity) {
  const bool wasConnected = IsReceiverConnected();
  Close("receiver paused " + std::string(activity));
  // Set after Close, because Close clears it. A pause taken while the link was down leaves it
  // false.
  paused_ = wasConnected;
}

void ReceiverLink::Close(const std::string& line) {
  // Closing a link that is already down logs nothing, but it still notifies onClosed_ and
  // onSettled_.
  if (IsReceiverConnected()) Log(line);
  paused_ = false;
  // Cleared so that NothingToFindUntilTheLoopWakes stays false after a close until the next
  // ConnectReceiver has searched.
  noneFound_ = false;
  ClearLink();
  if (onSettled_) onSettled_(false);
}

void ReceiverLink::ClearLink() {
  device_.reset();
  readPending_ = false;
  receiverPath_.clear();
  if (onClosed_) onClosed_();
}

void ReceiverLink::ReadReport(std::function<void(bool)> done) {
  // Before the first connection, `done` gets false at once and nothing is closed.
  if (!readEventMade_) return done(false);
  // The buffer is resized to the device's report length and zeroed before each read.
  report_.assign(inputReportLength_, 0);
  if (!device_) {
    Close("receiver disconnected: read failed: not open");
    return done(false);
  }
  readPending_ = true;
  device_->BeginRead(report_, readTimeout_, [this, done = std::move(done)](HidReadOutcome outcome) {
    readPending_ = false;
    switch (outcome) {
      case HidReadOutcome::Report:
        malformedLogged_ = false;
        return done(true);
      case HidReadOutcome::Malformed:
        // A receiver that sends garbage, even a flood of it, costs one line until it recovers.
        if (!malformedLogged_) Log("receiver report refused: " + device_->MalformedReason());
        malformedLogged_ = true;
        return done(false);
      case HidReadOutcome::TimedOut:
        // With a 200 ms time-out the line reads "receiver disconnected: no report within 200 ms".
        Close("receiver disconnected: no report within " + std::to_string(readTimeout_.count()) +
              " ms");
        return done(false);
      case HidReadOutcome::Failed:
        // Failed breaks out of the switch to the close below, as any other outcome value would.
        break;
    }
    Close("receiver disconnected: read failed");
    done(false);
  });
}

void ReceiverLink::ReadButtonCode(std::uint32_t previousButtonCode,
                                  std::function<void(std::uint32_t)> done) {
  ReadReport([this, previousButtonCode, done = std::move(done)](bool got) {
    // A read that fails gives 0 without classifying, so no AA allowance is spent on it.
    done(got ? ButtonCode(previousButtonCode) : 0);
  });
}

std::uint32_t ReceiverLink::ButtonCode(std::uint32_t previousButtonCode) {
  // ClassifyReport may take one from aaAllowance_, and that stays used up until Configure sets it
  // again.
  switch (ClassifyReport(report_, aaAllowance_)) {
    case ReportKind::Nothing:
      return 0;
    case ReportKind::Repeat:
      return previousButtonCode;
    case ReportKind::Decode:
      break;
  }
  return DecodeKeyReport(report_);
}

std::string ReceiverLink::ReceiverVersionText() const {
  if (!IsReceiverConnected() || !device_) return {};
  auto attributes = device_->Attributes();
  // When the attributes cannot be read, release number 0 is shown, as "0.00".
  return FormatReleaseNumber(attributes ? attributes->releaseNumber : 0);
}

void ReceiverLink::Log(const std::string& line) const {
  if (log_) log_(line);
}

void ReceiverLink::LogRefusal(const std::string& reason) {
  // A reason repeated on every tick, such as the receiver not being found, is logged once. Linking
  // a receiver clears lastRefusal_, so the same reason logs again later.
  if (reason == lastRefusal_) return;
  lastRefusal_ = reason;
  Log(reason);
}

}  // namespace sv
