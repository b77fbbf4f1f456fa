#include "EventLoopRead.h"

#include <QSocketNotifier>
#include <QTimer>

namespace sv {

EventLoopRead::EventLoopRead(int descriptor, TryRead tryRead)
    : tryRead_(std::move(tryRead)), timeout_(new QTimer) {
  timeout_->setSingleShot(true);
  timeout_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timeout_, &QTimer::timeout, [this] { Expire(); });
  if (descriptor >= 0) {
    notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read);
    notifier_->setEnabled(false);
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] { Attempt(); });
  } else {
    poll_ = new QTimer;
    poll_->setTimerType(Qt::PreciseTimer);
    QObject::connect(poll_, &QTimer::timeout, [this] { Attempt(); });
  }
}

EventLoopRead::~EventLoopRead() {
  for (QObject* object : {static_cast<QObject*>(notifier_), static_cast<QObject*>(poll_),
                          static_cast<QObject*>(timeout_)}) {
    if (!object) continue;
    object->disconnect();
    object->deleteLater();
  }
  if (notifier_) notifier_->setEnabled(false);
  if (poll_) poll_->stop();
  timeout_->stop();
}

void EventLoopRead::Begin(std::chrono::milliseconds timeout,
                          std::function<void(HidReadOutcome)> done) {
  done_ = std::move(done);
  timeout_->start(timeout);
  if (notifier_) {
    notifier_->setEnabled(true);
  } else {
    poll_->start(kPollInterval);
  }
}

void EventLoopRead::Attempt() {
  if (!done_) return;
  const HidReadOutcome outcome = tryRead_();
  if (outcome != HidReadOutcome::TimedOut) Finish(outcome);
}

void EventLoopRead::Expire() {
  if (!done_) return;
  // A report that came with the time-out still counts.
  Finish(tryRead_());
}

void EventLoopRead::Finish(HidReadOutcome outcome) {
  if (notifier_) notifier_->setEnabled(false);
  if (poll_) poll_->stop();
  timeout_->stop();
  // `done` may destroy this reader: nothing of it is touched afterwards.
  auto done = std::move(done_);
  done_ = nullptr;
  done(outcome);
}

}  // namespace sv
