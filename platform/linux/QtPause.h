#pragma once

#include "Pause.h"

namespace sv {

// A nested Qt event loop that a single-shot timer ends; QCoreApplication::exit() ends it too, and
// once that has been called, later pauses return at once.
class QtPause final : public Pause {
 public:
  void For(std::chrono::milliseconds time) override;
};

}  // namespace sv
