#pragma once

#include <cstdint>

#include "Desktop.h"
#include "Geometry.h"
#include "InputSynth.h"

namespace sv {

// The agent's windows: the hidden tray form and its two dialogs. The active agent window is the
// one in front: the tray form normally, a dialog while it is shown.
enum class AgentWindow { Tray, ShutDown, About };

// The window's top-left corner that centres a window of `window` size on the screen, halves
// dropped.
Point CentreForm(ScreenSize screen, Size window);

// The centre of a rectangle as the cursor is put on a button: (left + right) / 2 and
// (top + bottom) / 2, halves dropped.
Point CentreOf(Rect rect);

// What the presenters of the agent's dialogs need of their windows.
class DialogView {
 public:
  virtual ~DialogView() = default;

  // The outer size of the window, frame included where it is known.
  virtual Size FrameSize() = 0;
  // Moves the window's outer top-left corner there.
  virtual void MoveTo(Point topLeft) = 0;
  // Shows the window modally and returns when it has been unloaded; ticks keep running.
  virtual void ShowModal() = 0;
  // Closes the window, ending ShowModal. Nothing when it is not shown.
  virtual void Unload() = 0;
  virtual bool Loaded() const = 0;
  // Raises the window and gives it the focus.
  virtual void BringToFront() = 0;
};

}  // namespace sv
