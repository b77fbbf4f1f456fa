#pragma once

#include <chrono>
#include <functional>

#include "Win32Pause.h"

namespace sv::test {

// Runs the message loop until `done` holds, for at most a generous bound that only keeps a
// broken backend from hanging the run; true when `done` came.
inline bool RunLoopUntil(const std::function<bool()>& done) {
  Win32Pause pause;
  for (int round = 0; round < 500 && !done(); ++round) pause.For(std::chrono::milliseconds(10));
  return done();
}

}  // namespace sv::test
