#pragma once

#include <set>

#include "KeyboardState.h"

namespace sv {

// A US keyboard: the key names Windows gives its keys, and a set of keys held down.
class SimKeyboard final : public KeyboardState {
 public:
  void Press(std::uint8_t virtualKey) { held_.insert(virtualKey); }
  void Release(std::uint8_t virtualKey) { held_.erase(virtualKey); }

  std::string KeyName(std::uint8_t virtualKey) const override;
  bool IsKeyDown(std::uint8_t virtualKey) const override { return held_.count(virtualKey) > 0; }

 private:
  std::set<std::uint8_t> held_;
};

}  // namespace sv
