/*
 * Integer centring helpers: a 236-wide window on an 800-wide screen starts at x = 282.
 */
#include "AgentDialogs.h"

namespace sv {

Point CentreForm(ScreenSize screen, Size window) {
  return {(screen.width - window.width) / 2, (screen.height - window.height) / 2};
}

Point CentreOf(Rect rect) {
  return {(rect.left + rect.left + rect.width) / 2, (rect.top + rect.top + rect.height) / 2};
}

}  // namespace sv
