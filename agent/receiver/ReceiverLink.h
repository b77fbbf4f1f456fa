#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HidBus.h"

namespace sv {

inline constexpr std::uint16_t kReceiverVendorId = 0x0AD1;
inline constexpr std::uint16_t kReceiverProductId = 0x17F2;

// Input report lengths a receiver may have, the report identifier byte included: at least the
// identifier and the key byte, at most a full-speed interrupt packet.
inline constexpr std::size_t kMinReportLength = 2;
inline constexpr std::size_t kMaxReportLength = 64;

// The path of the first interface on the bus, in member order, whose attributes can be read and
// carry both identifiers. Without one it fails with "receiver not found (vendor 0x…, product
// 0x…)", followed by why each interface that could not be probed was not. Probes are closed again.
Result<std::string> FindReceiverPath(HidBus& bus, std::uint16_t vendorId, std::uint16_t productId);

// The link to the remote's receiver: finding it, keeping it open, reading one report per tick and
// turning it into a button code. The tick reconnects while the link is down, and any read that
// fails or times out closes it.
class ReceiverLink {
 public:
  // `onClosed` clears the dispatcher's previous button code and both repeat counters;
  // `onSettled` hears whether the link is up after every ConnectReceiver and every close.
  ReceiverLink(HidBus& bus, std::function<void()> onClosed,
               std::function<void(bool connected)> onSettled = {});
  ~ReceiverLink();

  void Configure(std::chrono::milliseconds readTimeout, std::uint8_t aaAllowance);
  // A sink for one line per link change (connected, reconnected, disconnected).
  void SetLog(std::function<void(std::string_view)> log);

  // Opens the receiver unless the link is up already; true when it is up afterwards. An interface
  // that is
  // found but cannot be opened, or whose input report length is outside kMinReportLength to
  // kMaxReportLength, leaves the link down.
  bool ConnectReceiver();
  // Closes the device and clears the dispatcher's repeat state.
  void DisconnectReceiver();
  // Disconnects for a while the agent does something else (`activity`, as in "while starting
  // /usr/bin/vlc"): logged as a pause, and the next connection as the resume.
  void PauseReceiver(std::string_view activity);
  bool IsReceiverConnected() const { return !receiverPath_.empty(); }
  // True when the last ConnectReceiver found no receiver on the bus and the bus can show one only
  // after the event loop has woken: until then ConnectReceiver would find none again.
  bool NothingToFindUntilTheLoopWakes() const {
    return !IsReceiverConnected() && noneFound_ && bus_.ChangesWakeTheLoop();
  }

  // Reads one report, waiting at most the read time-out through the event loop; `done` gets true
  // when one arrived, false when none did, in which case the link has been closed, unless a
  // packet that is no report came instead: that one is refused (logged once until a report
  // comes) and the link stays up. A read still
  // waiting when the link closes otherwise is dropped without `done`. At once false before the
  // first connection of the link's lifetime.
  void ReadReport(std::function<void(bool)> done);
  bool ReadPending() const { return readPending_; }
  // Reads one report as ReadReport does; `done` gets this tick's button code, 0 when none: a
  // repeat report gives `previousButtonCode` back.
  void ReadButtonCode(std::uint32_t previousButtonCode, std::function<void(std::uint32_t)> done);
  // The receiver's release number as text, empty while the link is down.
  std::string ReceiverVersionText() const;

  // The last report read, as long as the device's input report length.
  const std::vector<std::uint8_t>& Report() const { return report_; }
  std::uint8_t AaAllowance() const { return aaAllowance_; }

 private:
  std::uint32_t ButtonCode(std::uint32_t previousButtonCode);
  // `line` is logged when the link was up.
  void Close(const std::string& line);
  void ClearLink();
  void Log(const std::string& line) const;
  // Logs why no receiver was linked (none found, or the one found refused), once until the reason
  // changes or a receiver is linked.
  void LogRefusal(const std::string& reason);

  HidBus& bus_;
  std::function<void()> onClosed_;
  std::function<void(bool connected)> onSettled_;
  std::function<void(std::string_view)> log_;

  std::chrono::milliseconds readTimeout_{200};
  std::uint8_t aaAllowance_ = 0;

  std::string receiverPath_;
  std::unique_ptr<HidDevice> device_;
  std::size_t inputReportLength_ = 0;
  // Stands for the read event: made on the first connection and kept for the link's lifetime.
  bool readEventMade_ = false;
  std::vector<std::uint8_t> report_;
  bool readPending_ = false;

  int connections_ = 0;
  bool paused_ = false;
  bool noneFound_ = false;
  std::string lastRefusal_;
  bool malformedLogged_ = false;
};

}  // namespace sv
