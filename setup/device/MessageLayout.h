#pragma once

#include "FormGeometry.h"

namespace sv {

// The message window (frmMessage) laid out for one text: its client size, the label and the
// Ok button in it, and its top-left corner on the screen, all in pixels.
struct MessageLayout {
  Size window;
  Rect label;
  Rect button;
  Point topLeft;
  friend bool operator==(const MessageLayout&, const MessageLayout&) = default;
};

// The Ok button's size as designed, in twips (1/1440 inch).
inline constexpr Size kMessageButtonTwips{1215, 375};

// Lays the window out for a label of `label` pixels and a title that needs `titleWidth` pixels
// of frame: the window is the label's width and a margin, at least 2400 twips wide and at least
// as wide as the title needs; the label stands 240 twips from the top, the button 240 twips
// below it, and the window ends 240 twips below the button; the window is centred on the screen.
// The design's rule works in twips; `displayScale` is the screen's pixels per logical inch
// divided by 96, so a pixel is 15 / displayScale twips.
MessageLayout LayOutMessage(Size label, int titleWidth, ScreenSize screen, float displayScale);

}  // namespace sv
