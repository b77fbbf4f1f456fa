#pragma once

#include <string_view>

#include "FormGeometry.h"

namespace sv {

// The slot face (Cmd_App): a picture button with an icon box on its icon face and a caption on
// its text face, each centred in it.
inline constexpr Size kFaceSize{88, 54};
inline constexpr Size kIconBoxSize{32, 32};
// The caption of a slot without a program, "Application " and the slot's number.
inline constexpr Size kEmptySlotCaptionSize{62, 12};

// checkwidth: the caption's size for its text, by its length in characters and, for a few
// program names, by the name; both scaled by the display scale factor.
Size CaptionSize(std::string_view caption, float displayScale);

// A size times the display scale factor, rounded.
Size Scaled(Size size, float displayScale);

// `inner` centred in a box of size `outer`, halves dropped.
Rect CentredIn(Size outer, Size inner);

}  // namespace sv
