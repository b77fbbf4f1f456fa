#pragma once

#include <cstdint>

namespace sv {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

struct MemoryStatus {
  std::uint64_t totalPhysicalBytes = 0;
  int loadPercent = 0;  // share of physical memory in use
};

// The desktop session: screen, sound and the machine's memory.
class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual ScreenSize Screen() = 0;
  virtual double DotsPerInch() = 0;
  virtual void Beep() = 0;
  virtual MemoryStatus Memory() = 0;
};

}  // namespace sv
