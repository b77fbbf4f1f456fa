#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "AgentControls.h"
#include "Files.h"
#include "Processes.h"
#include "Result.h"
#include "WindowSystem.h"

namespace sv {

// The setup tool's program name; its file (Files::ExecutableFileName) is in the agent's own
// directory.
inline constexpr std::string_view kSetupExecutableName = "keyloom";

// The first top-level window, from the top of the stacking order down, that has no parent, is
// visible and enabled, has a title, and whose class is exactly `className` (case-sensitive);
// 0 when there is none.
WindowId FindProgramWindow(WindowSystem& windows, std::string_view className);

// Restores the window when it is minimised, then activates and raises it. Nothing for 0.
void ActivateWindow(WindowSystem& windows, WindowId window);

// How long a key stroke waits for its window to get the input focus.
inline constexpr std::chrono::milliseconds kFocusWait{300};

// Readies the window for a key stroke: ActivateWindow, unless the window already is the active
// one with the input focus (a request would only set the window manager moving the focus while
// the stroke goes out), then waits at most kFocusWait until it has the focus. True when it has:
// a stroke sent before reaches whichever window has the focus.
bool FocusForKeyStroke(WindowSystem& windows, WindowId window);

struct LaunchOutcome {
  WindowId window = 0;   // the program's window; 0 when none was found, also right after a start
  bool started = false;  // whether the program was started rather than brought forward
  Result<void> start;    // a start that failed, with the system's reason
};

// Brings the program's window forward, or starts the program from `programPath` (the whole
// path is the program; no arguments) when it has no window. The timer is stopped and the
// receiver link closed around the start; both run again afterwards, also when the start fails.
LaunchOutcome BringForwardOrStart(WindowSystem& windows, Processes& processes,
                                  AgentControls& controls, const std::string& programPath,
                                  std::string_view appClass);

// The agent window in front: the tray form's window normally, an open dialog otherwise.
struct ActiveAgentWindow {
  bool isTrayWindow = true;
  std::function<void()> bringForward;
};

enum class SetupOpening { Started, DialogBroughtForward };

// Starts the setup tool from the agent's directory, with the timer and the link stopped around
// the start as above. While an agent dialog is open it brings that dialog forward instead. Fails
// when the start fails, and, doing nothing, when the setup tool's file is missing.
Result<SetupOpening> OpenSetup(const Files& files, Processes& processes, AgentControls& controls,
                               const ActiveAgentWindow& active);

}  // namespace sv
