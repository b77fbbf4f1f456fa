/*
 * Reads one report from a file opened for overlapped I/O into an internal buffer. A manual-reset
 * event and a MessageLoopWait let completion be handled from the message loop. Begin either
 * finishes at once or leaves the read pending, and Ended handles the wait's answer. Both paths go
 * through Outcome, which maps errors, lets `classify_` judge the bytes and copies a report into
 * the caller's span. `failure_` holds the reason for the last failure.
 */
#include "OverlappedRead.h"

#include <algorithm>
#include <utility>

#include "SystemError.h"

namespace sv {

OverlappedRead::OverlappedRead(HANDLE file, std::size_t bufferSize, Classify classify)
    : file_(file), buffer_(bufferSize), classify_(std::move(classify)) {
  // A null event makes every Begin fail.
  overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

OverlappedRead::~OverlappedRead() {
  // The wait is cancelled first, so Ended cannot run during teardown. A pending read is then
  // cancelled and awaited, because the system writes into `overlapped_` and `buffer_` until the
  // read completes.
  wait_.Cancel();
  if (pending_) {
    CancelIoEx(file_, &overlapped_);
    DWORD ignored = 0;
    GetOverlappedResult(file_, &overlapped_, &ignored, TRUE);
  }
  if (overlapped_.hEvent != nullptr) CloseHandle(overlapped_.hEvent);
}

void OverlappedRead::Begin(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
                           std::function<void(HidReadOutcome)> done) {
  // The caller's report reads as zeros after any outcome other than Report.
  std::fill(report.begin(), report.end(), 0);
  failure_.clear();
  if (overlapped_.hEvent == nullptr) {
    failure_ = "cannot make an event for reading";
    done(HidReadOutcome::Failed);
    return;
  }
  // Resetting the event keeps a signal left from the previous read from ending this wait at once.
  ResetEvent(overlapped_.hEvent);
  const DWORD size = static_cast<DWORD>(buffer_.size());
  DWORD count = 0;
  const BOOL finished = ReadFile(file_, buffer_.data(), size, nullptr, &overlapped_);
  const DWORD error = finished ? 0 : GetLastError();
  if (error == ERROR_IO_PENDING) {
    report_ = report;
    done_ = std::move(done);
    pending_ = true;
    if (auto waiting =
            wait_.Start(overlapped_.hEvent, timeout, [this](bool signalled) { Ended(signalled); });
        !waiting) {
      failure_ = waiting.error().message;
      // The read is cancelled and awaited before the failure is reported, so the buffer is no
      // longer written once done runs.
      CancelIoEx(file_, &overlapped_);
      GetOverlappedResult(file_, &overlapped_, &count, TRUE);
      pending_ = false;
      // `done_` is emptied before the call, so a Begin made from inside it can store its own
      // callback.
      std::exchange(done_, nullptr)(HidReadOutcome::Failed);
    }
    return;
  }
  report_ = report;
  // A read that failed at once never started: the overlapped result says nothing of it.
  if (error != 0 && error != ERROR_MORE_DATA) {
    failure_ = SystemMessage(error);
    done(HidReadOutcome::Failed);
    return;
  }
  // Finished at once: the count of a read that failed with ERROR_MORE_DATA is only in the result.
  const BOOL succeeded = GetOverlappedResult(file_, &overlapped_, &count, FALSE);
  const HidReadOutcome outcome = Outcome(succeeded, count);
  done(outcome);
}

void OverlappedRead::Ended(bool signalled) {
  // On time-out the read is cancelled, and the blocking GetOverlappedResult waits for it to end.
  // Outcome then turns ERROR_OPERATION_ABORTED into TimedOut, though a read that completed first
  // still counts.
  if (!signalled) CancelIoEx(file_, &overlapped_);
  DWORD count = 0;
  const BOOL succeeded = GetOverlappedResult(file_, &overlapped_, &count, TRUE);
  pending_ = false;
  const HidReadOutcome outcome = Outcome(succeeded, count);
  // Last: `done` may destroy this reader.
  std::exchange(done_, nullptr)(outcome);
}

HidReadOutcome OverlappedRead::Outcome(BOOL succeeded, DWORD count) {
  // GetLastError must be read before any other system call can overwrite it.
  const DWORD error = succeeded ? 0 : GetLastError();
  if (error == ERROR_OPERATION_ABORTED) return HidReadOutcome::TimedOut;
  if (error != 0 && error != ERROR_MORE_DATA) {
    failure_ = SystemMessage(error);
    return HidReadOutcome::Failed;
  }
  // The count is clamped to the buffer. With ERROR_MORE_DATA, `classify_` still sees the bytes
  // along with the error and decides what a truncated report means.
  const std::span<const std::uint8_t> got(buffer_.data(),
                                          std::min<std::size_t>(count, buffer_.size()));
  const HidReadOutcome outcome = classify_(got, error);
  if (outcome == HidReadOutcome::Report) {
    // Copies at most the report's size. For example, 65 bytes copy 64 into a 64-byte report, and a
    // 10-byte read leaves the rest zeroed.
    std::copy_n(got.begin(), std::min(got.size(), report_.size()), report_.begin());
  }
  return outcome;
}

}  // namespace sv
