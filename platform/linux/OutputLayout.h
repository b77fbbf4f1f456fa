#pragma once

#include <algorithm>

#include "Geometry.h"

namespace sv {

// The smallest rectangle around a Wayland session's outputs, in logical pixels (each output's
// size divided by its scale), from their places the compositor told; empty without an output of
// a known size. `outputs` holds pointers to records with `area` (Rect) and `scale` (int).
template <class Outputs>
Rect OutputLayout(const Outputs& outputs) {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (const auto& output : outputs) {
    const Rect& area = output->area;
    if (area.width <= 0 || area.height <= 0) continue;
    const int width = area.width / output->scale, height = area.height / output->scale;
    if (!any) {
      left = area.left, top = area.top, right = area.left + width, bottom = area.top + height;
      any = true;
      continue;
    }
    left = std::min(left, area.left);
    top = std::min(top, area.top);
    right = std::max(right, area.left + width);
    bottom = std::max(bottom, area.top + height);
  }
  return any ? Rect{left, top, right - left, bottom - top} : Rect{};
}

}  // namespace sv
