/*
 * Converts between mouse speeds 1 to 10 and the knob's left edge in design pixels, and decides
 * whether the knob may step left or right.
 */
#include "SpeedSlider.h"

#include <array>

namespace sv {

namespace {

// The places step alternately by 10 and 11 (kKnobStep 10.5, rounded). Speed 5 is at 118, which is
// kKnobDesignLeft.
constexpr std::array<double, 10> kPlaces = {76, 86, 97, 107, 118, 128, 139, 149, 160, 170};

struct Range {
  double from;
  double to;
};
// Neighbouring ranges share their ends, and the first match wins, so 84 reads as speed 1, not 2.
// Each place in kPlaces lies inside its own speed's range.
constexpr std::array<Range, 10> kRanges = {{{74, 84},
                                            {84, 94},
                                            {94, 104},
                                            {104, 114},
                                            {114, 126},
                                            {126, 135},
                                            {135, 145},
                                            {145, 155},
                                            {155, 166},
                                            {166, 176}}};

}  // namespace

std::optional<double> KnobPlaceFor(std::int32_t speed) {
  if (speed < 1 || speed > 10) return std::nullopt;
  // For example, speed 3 gives index 2, which is place 97.
  return kPlaces[static_cast<std::size_t>(speed - 1)];
}

std::optional<std::int32_t> SpeedAt(double knobLeft) {
  for (std::size_t i = 0; i < kRanges.size(); ++i) {
    if (knobLeft >= kRanges[i].from && knobLeft <= kRanges[i].to) {
      return static_cast<std::int32_t>(i + 1);
    }
  }
  return std::nullopt;
}

// For example, at 160 (speed 9) a step right is allowed, but at 170 (speed 10) it is not.
bool CanStepRight(double knobLeft) { return knobLeft > 72 && knobLeft < 167; }

// For example, at 76 (speed 1) a step left is refused, while at 86 (speed 2) it is allowed.
bool CanStepLeft(double knobLeft) { return knobLeft > 85; }

}  // namespace sv
