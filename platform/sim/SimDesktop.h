#pragma once

#include "Desktop.h"

namespace sv {

// A 1280 x 1024 screen at 96 dots per inch with 512 MB of memory, 37 % of it in use; beeps are
// counted.
class SimDesktop final : public Desktop {
 public:
  ScreenSize Screen() override { return screen; }
  double DotsPerInch() override { return dotsPerInch; }
  void Beep() override { ++beeps; }
  MemoryStatus Memory() override { return memory; }

  ScreenSize screen{1280, 1024};
  double dotsPerInch = 96;
  MemoryStatus memory{512ull * 1024 * 1024, 37};
  int beeps = 0;
};

}  // namespace sv
