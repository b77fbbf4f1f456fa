#pragma once

#include "Desktop.h"
#include "InputSynth.h"

namespace sv {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle in pixels: left and top edge, width and height.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The top-left corner that centres a window of `window` size on the screen, halves dropped.
inline Point CentreOnScreen(ScreenSize screen, Size window) {
  return {(screen.width - window.width) / 2, (screen.height - window.height) / 2};
}

}  // namespace sv
