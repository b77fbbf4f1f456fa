#include "MessageLayout.h"

#include <algorithm>
#include <cmath>

namespace sv {

namespace {

constexpr int kLabelTop = 240;
constexpr int kSideMargin = 480;
constexpr int kLeastWidth = 2400;
constexpr int kGap = 240;
constexpr int kLabelShift = 40;

}  // namespace

MessageLayout LayOutMessage(Size label, int titleWidth, ScreenSize screen, float displayScale) {
  const double twipsPerPixel = 15.0 / displayScale;
  auto twips = [&](int pixels) { return static_cast<int>(std::lround(pixels * twipsPerPixel)); };
  auto pixels = [&](int twips) { return static_cast<int>(std::lround(twips / twipsPerPixel)); };

  const Size labelTwips{twips(label.width), twips(label.height)};
  const Size button = kMessageButtonTwips;
  const int width = std::max({labelTwips.width + kSideMargin, kLeastWidth, twips(titleWidth)});
  // The design's height is the outer one: its 620 twips above the label hold the title bar and
  // borders besides the label's 240. The frame comes around this window instead, so the window
  // keeps the 240 alone, and Ok has the same room below it as above.
  const int height = kLabelTop + labelTwips.height + kGap + button.height + kGap;
  const int labelLeft = (width - labelTwips.width) / 2 - kLabelShift;
  const int buttonLeft = (width - button.width) / 2;
  const int buttonTop = kLabelTop + labelTwips.height + kGap;
  const int left = (twips(screen.width) - width) / 2;
  const int top = (twips(screen.height) - height) / 2;

  return MessageLayout{
      {pixels(width), pixels(height)},
      {pixels(labelLeft), pixels(kLabelTop), label.width, label.height},
      {pixels(buttonLeft), pixels(buttonTop), pixels(button.width), pixels(button.height)},
      {pixels(left), pixels(top)},
  };
}

}  // namespace sv
