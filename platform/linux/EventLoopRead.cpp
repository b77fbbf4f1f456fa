/*
 * Implements the reader as a small state machine over three pieces of state: a pending read
 * (`done_` with `report_`), one held outcome with its bytes in `held_`, and whether the notifier
 * is on. `Begin` answers from the held report or from an immediate try, and otherwise arms the
 * timer. `Readable` and `Expire` end the pending read through `Finish`, which stops the timer
 * before calling `done`. With no read pending, `Readable` fills `held_` instead.
 */
#include "EventLoopRead.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

namespace sv {

EventLoopRead::EventLoopRead(int descriptor, std::size_t reportLength, TryRead tryRead)
    : tryRead_(std::move(tryRead)),
      held_(reportLength),
      notifier_(new QSocketNotifier(descriptor, QSocketNotifier::Read)),
      timeout_(new QTimer) {
  // One expiry per `Begin`, kept close to the asked time-out rather than coalesced with other
  // timers.
  timeout_->setSingleShot(true);
  timeout_->setTimerType(Qt::PreciseTimer);
  // Both lambdas capture `this`; the destructor disconnects them so they never run on a destroyed
  // reader.
  QObject::connect(timeout_, &QTimer::timeout, [this] { Expire(); });
  QObject::connect(notifier_, &QSocketNotifier::activated, [this] { Readable(); });
}

EventLoopRead::~EventLoopRead() {
  for (QObject* object : {static_cast<QObject*>(notifier_), static_cast<QObject*>(timeout_)}) {
    object->disconnect();
    object->deleteLater();
  }
  // After `deleteLater` the objects live on until the loop runs, so they can still be disabled and
  // stopped here.
  notifier_->setEnabled(false);
  timeout_->stop();
}

void EventLoopRead::Begin(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
                          std::function<void(HidReadOutcome)> done) {
  std::fill(report.begin(), report.end(), 0);
  if (heldOutcome_) {
    // Example: a 64-byte held report given a 32-byte buffer copies 32 bytes; a longer buffer keeps
    // zeros after the held bytes.
    std::copy_n(held_.begin(), std::min(held_.size(), report.size()), report.begin());
    const HidReadOutcome outcome = *std::exchange(heldOutcome_, std::nullopt);
    // Reports come ahead of the reads: the next read will find its report there too.
    if (watching_) Watch(false);
    return done(outcome);
  }
  // While watching, a report already in the device is left to the notifier, which fires from the
  // loop and answers this read there.
  if (!watching_) {
    const HidReadOutcome outcome = tryRead_(report);
    if (outcome != HidReadOutcome::TimedOut) return done(outcome);
    Watch(true);
  }
  report_ = report;
  done_ = std::move(done);
  timeout_->start(timeout);
}

void EventLoopRead::Readable() {
  if (done_) {
    const HidReadOutcome outcome = tryRead_(report_);
    // A TimedOut here leaves the read waiting, with its timer still running.
    if (outcome != HidReadOutcome::TimedOut) Finish(outcome);
    return;
  }
  if (heldOutcome_) {
    // Left in the device for the next reads, without waking the loop meanwhile.
    Watch(false);
    return;
  }
  // Zeroed so that a short report leaves zeros after it, as `TryRead` expects.
  std::fill(held_.begin(), held_.end(), 0);
  if (const HidReadOutcome outcome = tryRead_(held_); outcome != HidReadOutcome::TimedOut) {
    heldOutcome_ = outcome;
  }
}

void EventLoopRead::Expire() {
  // Guards against a time-out signal that arrives when no read is waiting.
  if (!done_) return;
  // A report that came with the time-out still counts.
  Finish(tryRead_(report_));
}

void EventLoopRead::Watch(bool on) {
  watching_ = on;
  notifier_->setEnabled(on);
}

void EventLoopRead::Finish(HidReadOutcome outcome) {
  timeout_->stop();
  // Cleared before the call, because `done` may begin the next read (setting `done_` again) or
  // destroy the reader.
  auto done = std::exchange(done_, nullptr);
  done(outcome);
}

}  // namespace sv
