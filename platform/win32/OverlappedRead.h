#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "HidBus.h"
#include "MessageLoopWait.h"

namespace sv {

// One overlapped ReadFile at a time on a device or pipe handle opened for overlapped I/O, waited
// for through the message loop (MessageLoopWait). A read that the time-out ends is cancelled;
// one that completed meanwhile still counts, so nothing that arrived is lost.
class OverlappedRead {
 public:
  // Turns a finished read into an outcome: `error` is 0 or the read's error (ERROR_MORE_DATA for
  // a message longer than the buffer), `got` what arrived.
  using Classify = std::function<HidReadOutcome(std::span<const std::uint8_t> got, DWORD error)>;

  OverlappedRead(HANDLE file, std::size_t bufferSize, Classify classify);
  // Cancels a read in progress and waits until the system has let go of its buffer.
  ~OverlappedRead();
  OverlappedRead(const OverlappedRead&) = delete;
  OverlappedRead& operator=(const OverlappedRead&) = delete;

  // As HidDevice::BeginRead: `report` is zeroed, then gets what arrived (at most its size).
  void Begin(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
             std::function<void(HidReadOutcome)> done);

  // What the last read's error was, in the system's words; empty when there was none.
  const std::string& FailureReason() const { return failure_; }

 private:
  void Ended(bool signalled);
  HidReadOutcome Outcome(BOOL finished, DWORD count);

  HANDLE file_;
  std::vector<std::uint8_t> buffer_;
  Classify classify_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  std::span<std::uint8_t> report_;
  std::function<void(HidReadOutcome)> done_;
  std::string failure_;
  MessageLoopWait wait_;
};

}  // namespace sv
