#include "MessageLayout.h"

#include <algorithm>
#include <cmath>

namespace sv {

namespace {

constexpr int kLabelTop = 240;
constexpr int kSideMargin = 480;
constexpr int kLeastWidth = 2400;
constexpr int kCaptionAndTopMargin = 620;
constexpr int kGap = 240;
constexpr int kLabelShift = 40;

}  // namespace

MessageLayout LayOutMessage(Size label, ScreenSize screen, float displayScale) {
  const double twipsPerPixel = 15.0 / displayScale;
  auto twips = [&](int pixels) { return static_cast<int>(std::lround(pixels * twipsPerPixel)); };
  auto pixels = [&](int twips) { return static_cast<int>(std::lround(twips / twipsPerPixel)); };

  const Size labelTwips{twips(label.width), twips(label.height)};
  const Size button = kMessageButtonTwips;
  const int width = std::max(labelTwips.width + kSideMargin, kLeastWidth);
  const int height = labelTwips.height + kCaptionAndTopMargin + kGap + button.height + kGap;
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
