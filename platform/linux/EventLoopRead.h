#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "HidBus.h"

class QSocketNotifier;
class QTimer;

namespace sv {

// One device read at a time, waited for through the Qt event loop: a notifier on the device's
// descriptor wakes it and a single-shot timer ends the wait at the read time-out.
//
// Each change of the notifier costs the event loop a wake-up of its own, and each report that
// comes between reads another one, so the notifier changes only when the pace of the reports
// does. While the reads have to wait for their reports it stays on between reads: a report that
// comes meanwhile is taken and held for the next read, which then ends within its call. While the
// reports come ahead of the reads (one was held, or more came than one), it rests: each read takes
// its report straight from the device, in order, and only one that finds none turns the notifier
// on again and waits. At most one report is held; a failure or a refused packet is held the same
// way.
class EventLoopRead {
 public:
  // Takes one report into `into` (zeroed, `reportLength` bytes) without waiting; TimedOut when
  // none is there yet.
  using TryRead = std::function<HidReadOutcome(std::span<std::uint8_t> into)>;

  EventLoopRead(int descriptor, std::size_t reportLength, TryRead tryRead);
  ~EventLoopRead();
  EventLoopRead(const EventLoopRead&) = delete;
  EventLoopRead& operator=(const EventLoopRead&) = delete;

  // As HidDevice::BeginRead: a held report, or one already waiting in the device, is answered
  // within this call; otherwise `done` comes from the event loop. `report` is zeroed first.
  void Begin(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
             std::function<void(HidReadOutcome)> done);

 private:
  void Readable();
  void Expire();
  void Watch(bool on);
  // Ends the waiting read; `done` may destroy this reader.
  void Finish(HidReadOutcome outcome);

  TryRead tryRead_;
  std::vector<std::uint8_t> held_;
  std::optional<HidReadOutcome> heldOutcome_;
  bool watching_ = true;
  std::span<std::uint8_t> report_;
  std::function<void(HidReadOutcome)> done_;
  // Owned, but deleted from the event loop: `done` may destroy this reader from inside their
  // own signal.
  QSocketNotifier* notifier_;
  QTimer* timeout_;
};

}  // namespace sv
