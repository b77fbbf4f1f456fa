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

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sv
