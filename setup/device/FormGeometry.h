#pragma once

#include "Desktop.h"
#include "Geometry.h"
#include "InputSynth.h"

namespace sv {

// The top-left corner that centres a window of `window` size on the screen, halves dropped.
inline Point CentreOnScreen(ScreenSize screen, Size window) {
  return {(screen.width - window.width) / 2, (screen.height - window.height) / 2};
}

}  // namespace sv
