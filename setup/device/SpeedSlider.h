#pragma once

#include <cstdint>
#include <optional>

namespace sv {

// The mouse speed slider: a knob whose left edge x (design pixels, window coordinates) stands
// over one of the track's ten tick marks, speed 1 (slow) to 10 (fast).
inline constexpr double kKnobDesignLeft = 118;  // speed 5's place
inline constexpr double kKnobStep = 10.5;
inline constexpr int kKnobWidth = 11;
// A drag moves the knob once the pointer is more than 1/12 inch from its left edge.
inline constexpr double kKnobDragDistance = 8;

// PlaceSpeedKnob's table: the knob's left edge for a speed of 1 to 10; nothing for any other.
std::optional<double> KnobPlaceFor(std::int32_t speed);

// SpeedFromKnob's ranges: the speed of the first closed range that holds x; nothing outside 74
// to 176.
std::optional<std::int32_t> SpeedAt(double knobLeft);

// A step to the right is allowed while 72 < x < 167, a step to the left while x > 85.
bool CanStepRight(double knobLeft);
bool CanStepLeft(double knobLeft);

}  // namespace sv
