#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Result.h"

namespace sv {

struct HidAttributes {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t releaseNumber = 0;
};

// Malformed: a packet came that is not one input report (the device stays open).
enum class HidReadOutcome { Report, Malformed, TimedOut, Failed };

// One opened HID interface.
class HidDevice {
 public:
  virtual ~HidDevice() = default;

  // Bytes per input report, the report identifier byte included (0 when unknown).
  virtual std::size_t InputReportLength() const = 0;

  virtual std::optional<HidAttributes> Attributes() const = 0;

  // Asks for one input report and waits at most `timeout` for it through the event loop, never
  // in a blocking call. `done` gets the outcome once, with the report copied into `report` (byte
  // 0 the report identifier, 0 for devices without numbered reports; bytes beyond what arrived
  // are 0 on a real device); `report` must stay valid until then. A report that is there already
  // is answered within this call, one still to come from the event loop; the simulated device
  // answers within it. Destroying the device drops a read still waiting, and `done` is then never
  // called. One read at a time.
  virtual void BeginRead(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
                         std::function<void(HidReadOutcome)> done) = 0;

  // Why the last read was Malformed.
  virtual std::string MalformedReason() const { return {}; }
};

// The present HID interfaces.
class HidBus {
 public:
  virtual ~HidBus() = default;

  // Paths of the present interfaces, in the bus's member order.
  virtual std::vector<std::string> InterfacePaths() = 0;

  // Opens the interface briefly to read its attributes; fails with the reason when it cannot be
  // opened or read.
  virtual Result<HidAttributes> ProbeAttributes(const std::string& path) = 0;

  virtual Result<std::unique_ptr<HidDevice>> Open(const std::string& path) = 0;

  // Where the bus looks when that is not the machine's own HID devices (a socket), for
  // messages; empty for the machine's devices.
  virtual std::string Place() const { return {}; }

  // True when InterfacePaths and ProbeAttributes can give something else only after the event
  // loop has woken (a watched directory changed): until then a look finds what the last one did.
  virtual bool ChangesWakeTheLoop() const { return false; }
};

}  // namespace sv
