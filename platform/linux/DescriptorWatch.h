#pragma once

#include <functional>

class QSocketNotifier;

namespace sv {

// Calls `readable` from the Qt event loop whenever the descriptor has something to read. Inert
// when no Qt application runs (nothing would call it).
class DescriptorWatch {
 public:
  DescriptorWatch(int descriptor, std::function<void()> readable);
  ~DescriptorWatch();
  DescriptorWatch(const DescriptorWatch&) = delete;
  DescriptorWatch& operator=(const DescriptorWatch&) = delete;

  // Whether an event loop watches the descriptor (a Qt application runs).
  bool Active() const { return notifier_ != nullptr; }
  // A disabled watch does not call `readable`, whatever the descriptor holds.
  void SetEnabled(bool enabled);

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sv
