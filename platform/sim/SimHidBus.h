#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HidBus.h"

namespace sv {

// One simulated HID interface; tests change its fields at any time.
struct SimHidInterface {
  HidAttributes attributes;
  std::size_t inputReportLength = 4;
  bool openable = true;                     // false: probes and opens fail
  bool streamsIdle = true;                  // with no report queued, a read gets an all-zero report
  bool holdsReads = false;                  // a read waits until the test answers it
  std::optional<HidReadOutcome> readFault;  // while set, every read ends so
  std::deque<std::vector<std::uint8_t>> reports;
};

// A bus of interfaces that tests plug, unplug and feed. Member order is the order in which paths
// were first plugged. Reads never wait unless the interface holds them: each is answered within
// BeginRead, and one that would time out gets TimedOut at once.
class SimHidBus final : public HidBus {
 public:
  SimHidBus();
  ~SimHidBus() override;

  // Plugs an interface in (a path plugged before returns to its old place) and returns it for
  // tuning until it is unplugged. A device opened before an unplug stays dead: its reads fail.
  SimHidInterface& Plug(const std::string& path, HidAttributes attributes,
                        std::size_t inputReportLength = 4);
  // Removes the interface; its queued reports are lost.
  void Unplug(const std::string& path);
  // The plugged interface at `path`, or null.
  SimHidInterface* Find(const std::string& path);
  void QueueReport(const std::string& path, std::vector<std::uint8_t> report);

  // Answers the read that waits on an interface that holds reads, as it is now; false when none
  // waits (none was asked for, or its device has been destroyed).
  bool AnswerHeldRead();
  bool ReadHeld() const;

  // Devices opened through Open and not yet destroyed.
  int OpenDevices() const;
  std::optional<std::chrono::milliseconds> LastReadTimeout() const;

  // While set, the bus says that it changes only after the event loop has woken, as a watched bus
  // does; a test that plugs or unplugs then wakes the loop itself.
  void SetChangesWakeTheLoop(bool wakes) { changesWakeTheLoop_ = wakes; }
  // InterfacePaths calls so far.
  int Looks() const { return looks_; }

  std::vector<std::string> InterfacePaths() override;
  Result<HidAttributes> ProbeAttributes(const std::string& path) override;
  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override;
  bool ChangesWakeTheLoop() const override { return changesWakeTheLoop_; }

  struct State;

 private:
  std::shared_ptr<State> state_;
  bool changesWakeTheLoop_ = false;
  int looks_ = 0;
};

}  // namespace sv
