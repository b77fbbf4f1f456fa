/*
 * Wraps a QSocketNotifier that watches a descriptor for reading and calls the given function;
 * without a Qt application no notifier exists and every method does nothing.
 */
#include "DescriptorWatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>

namespace sv {

DescriptorWatch::DescriptorWatch(int descriptor, std::function<void()> readable) {
  if (QCoreApplication::instance() == nullptr) return;
  notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read);
  QObject::connect(notifier_, &QSocketNotifier::activated, std::move(readable));
}

DescriptorWatch::~DescriptorWatch() { delete notifier_; }

void DescriptorWatch::SetEnabled(bool enabled) {
  if (notifier_ != nullptr) notifier_->setEnabled(enabled);
}

}  // namespace sv
