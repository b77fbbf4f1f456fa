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

}  // namespace sv
