/*
 * Finds a program's top-level window by class, brings it forward or waits for its focus, and
 * starts programs or the setup tool. Every start runs in the same order: stop the timer, close the
 * receiver link, start, reconnect, then restart the timer.
 */
#include "Launcher.h"

#include "TextLines.h"

namespace sv {

namespace {

// The class name as a 255-character buffer receives it.
constexpr std::size_t kClassNameCapacity = 254;

// Restarts the link and timer in the reverse order of stopping them. The start's result is
// returned whatever ConnectReceiver answers, since its return value is not looked at.
Result<void> StartWithLinkClosed(Processes& processes, AgentControls& controls,
                                 const std::string& path) {
  controls.StopTimer();
  controls.PauseReceiver("while starting " + path);
  Result<void> started = processes.Start(path);
  controls.ConnectReceiver();
  controls.StartTimer();
  return started;
}

}  // namespace

WindowId FindProgramWindow(WindowSystem& windows, std::string_view className) {
  const std::string_view wanted = CutAtNul(className);
  const std::vector<WindowId> candidates = windows.TopLevelWindows();
  const auto described = windows.DescribeAll(candidates);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto& facts = described[i];
    // Windows that could not be described are skipped; described[i] belongs to candidates[i].
    if (!facts || facts->hasParent || !facts->visible || !facts->enabled || facts->title.empty()) {
      continue;
    }
    // Only the first 254 characters of a found class are compared, so a wanted class longer than
    // that never matches.
    const std::string_view found = CutAtNul(facts->className).substr(0, kClassNameCapacity);
    if (found == wanted) return candidates[i];
  }
  return 0;
}

void ActivateWindow(WindowSystem& windows, WindowId window) {
  if (window == 0) return;
  // A window whose minimised state cannot be read counts as not minimised.
  if (windows.IsMinimised(window).value_or(false)) windows.Restore(window);
  windows.Activate(window);
}

bool FocusForKeyStroke(WindowSystem& windows, WindowId window) {
  if (window == 0) return false;
  // A window that already has the focus is not activated again, and the call returns at once.
  if (windows.HasFocus(window)) return true;
  ActivateWindow(windows, window);
  return windows.WaitForFocus(window, kFocusWait);
}

LaunchOutcome BringForwardOrStart(WindowSystem& windows, Processes& processes,
                                  AgentControls& controls, const std::string& programPath,
                                  std::string_view appClass) {
  // This branch also connects the receiver and starts the timer, so the caller finds both running
  // after either branch.
  if (WindowId window = FindProgramWindow(windows, appClass); window != 0) {
    ActivateWindow(windows, window);
    controls.ConnectReceiver();
    controls.StartTimer();
    return {window, false, {}};
  }
  controls.StopTimer();
  controls.PauseReceiver("while starting " + programPath);
  Result<void> started = processes.Start(programPath);
  // A window that is already there is reported but not activated.
  const WindowId window = FindProgramWindow(windows, appClass);
  controls.ConnectReceiver();
  controls.StartTimer();
  return {window, true, std::move(started)};
}

Result<SetupOpening> OpenSetup(const Files& files, Processes& processes, AgentControls& controls,
                               const ActiveAgentWindow& active) {
  if (!active.isTrayWindow) {
    if (active.bringForward) active.bringForward();
    return SetupOpening::DialogBroughtForward;
  }
  const std::string path =
      files.ExecutableDirectory() + "/" + files.ExecutableFileName(kSetupExecutableName);
  // A missing file returns before the timer or the link is touched.
  if (!files.EntryExists(path)) return Error{"cannot start " + path + ": no such file"};
  if (auto started = StartWithLinkClosed(processes, controls, path); !started) {
    return started.error();
  }
  return SetupOpening::Started;
}

}  // namespace sv
