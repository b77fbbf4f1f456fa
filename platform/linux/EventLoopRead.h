#pragma once

#include <chrono>
#include <functional>

#include "HidBus.h"

class QSocketNotifier;
class QTimer;

namespace sv {

// One device read at a time, waited for through the Qt event loop: a notifier on the device's
// descriptor wakes it, or, for a device that offers none, a short poll; a single-shot timer ends
// the wait at the read time-out. `tryRead` takes one report without waiting and says TimedOut
// when none is there yet.
class EventLoopRead {
 public:
  using TryRead = std::function<HidReadOutcome()>;
  // How often a device without a descriptor is asked.
  static constexpr std::chrono::milliseconds kPollInterval{2};

  EventLoopRead(int descriptor, TryRead tryRead);
  ~EventLoopRead();
  EventLoopRead(const EventLoopRead&) = delete;
  EventLoopRead& operator=(const EventLoopRead&) = delete;

  void Begin(std::chrono::milliseconds timeout, std::function<void(HidReadOutcome)> done);

 private:
  void Attempt();
  void Expire();
  void Finish(HidReadOutcome outcome);

  TryRead tryRead_;
  std::function<void(HidReadOutcome)> done_;
  // Owned, but deleted from the event loop: `done` may destroy this reader from inside their
  // own signal.
  QSocketNotifier* notifier_ = nullptr;
  QTimer* poll_ = nullptr;
  QTimer* timeout_ = nullptr;
};

}  // namespace sv
