/*
 * Works out the sizes of slot-face captions from the caption's length in characters, with fixed
 * sizes for a few program names. It then scales sizes by the display factor and centres one box in
 * another.
 */
#include "SlotFace.h"

#include <cmath>

namespace sv {

namespace {

// Characters, not bytes: continuation bytes of UTF-8 are not counted.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  // A byte counts unless its top two bits are 10. For example, "é" is two bytes but one character.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

Size ByLength(std::string_view caption) {
  const std::size_t length = CharacterCount(caption);
  // All three bands are 54 wide, with heights 12 (up to 10 characters), 26 (up to 23) and 38
  // (longer).
  if (length <= 10) return {54, 12};
  if (length <= 23) return {54, 26};
  return {54, 38};
}

}  // namespace

Size CaptionSize(std::string_view caption, float displayScale) {
  Size size = ByLength(caption);
  // The name overrides run after the length rule, and a later match replaces an earlier one. The
  // Musicmatch override changes only the width and keeps the length-based height; it matches any
  // caption that starts with those 20 characters.
  if (caption == "Quintessential Player 4") size = {68, 26};
  if (caption.substr(0, 20) == "Musicmatch Jukebox 8") size.width = 57;
  if (caption == "Winamp 2/5" || caption == "Direct DVD 5" || caption == "Foobar 2000" ||
      caption == "Sonique 1.9") {
    size = {64, 12};
  }
  if (caption == "Winamp 3") size = {48, 12};
  return Scaled(size, displayScale);
}

Size Scaled(Size size, float displayScale) {
  // lround rounds halves away from zero. For example, 54 at a scale of 1.25 is 67.5, which becomes
  // 68.
  return {static_cast<int>(std::lround(size.width * displayScale)),
          static_cast<int>(std::lround(size.height * displayScale))};
}

Rect CentredIn(Size outer, Size inner) {
  // Integer division drops halves. For example, a 54-wide caption in the 88-wide face starts at x
  // 17.
  return {(outer.width - inner.width) / 2, (outer.height - inner.height) / 2, inner.width,
          inner.height};
}

}  // namespace sv
