/*
 * Runs the setup tool's start-up checks in a fixed order and returns which way start-up ended. A
 * running copy is looked for first by its window title, then by the named instance claim; finding
 * one makes this copy bring it forward and stop. Next the user's configuration copy is completed,
 * and the map file must be readable. Only then is the program files directory located. The two
 * text builders word the warnings for a failed claim and for a configuration with nowhere to save.
 */
#include "SetupStartup.h"

#include "WindowTitles.h"

namespace sv {

namespace {

void BringForward(WindowSystem& windows, WindowId window) {
  // Only a minimised window is restored; an unknown minimised state counts as not minimised. The
  // window is activated either way.
  if (windows.IsMinimised(window).value_or(false)) windows.Restore(window);
  windows.Activate(window);
}

}  // namespace

std::string SingleInstanceUnguardedText(std::string_view reason) {
  return "Cannot make sure that the setup tool runs only once: " + std::string(reason) +
         "\nIt opens all the same; do not start a second copy while it runs.";
}

std::string NoUserCopyText(const ConfigPaths& installed, std::string_view reason) {
  return "Cannot make your own copy of the configuration: " + std::string(reason) +
         "\nThe installed configuration in " + installed.directory +
         " may not be changed, so the setup tool has nowhere to save.";
}

SetupStart StartSetupTool(SetupServices& services) {
  Platform& platform = services.platform();
  // A window with exactly the application title belongs to a running copy (its warning box).
  if (WindowId window = platform.windows->FindByTitle(kSetupInstanceTitle); window != 0) {
    BringForward(*platform.windows, window);
    return SetupStart::AlreadyRunning;
  }
  const ClaimResult claimed = platform.instances->Claim(kSetupInstanceName);
  // Only kHeldElsewhere stops start-up here. Any other failed claim just warns, and the tool
  // carries on.
  if (claimed.outcome == ClaimResult::Outcome::kHeldElsewhere) {
    platform.instances->AskHolderForward(kSetupInstanceName);
    return SetupStart::AlreadyRunning;
  }
  // Without the lock the window can still be shown: the user is told, and works on.
  if (!claimed) services.ShowWarning(SingleInstanceUnguardedText(claimed.reason));

  const Result<void> copied = CompleteUserCopy(*platform.files, services.paths());
  if (!copied) {
    services.Report("cannot make your copy of the configuration: " + copied.error().message);
  }
  if (!services.OpenMapFile()) {
    const ConfigPaths installed = ConfigPaths::BesideExecutable(*platform.files);
    // NoUserCopy is chosen only when the copy failed and the installed map file exists beside the
    // executable, which ties the missing map to the failed copy. In every other case the plain
    // missing-map warning shows.
    if (!copied && services.FileExists(installed.mapFile)) {
      services.ShowWarning(NoUserCopyText(installed, copied.error().message));
      return SetupStart::NoUserCopy;
    }
    services.ShowWarning(kMapFileMissing);
    return SetupStart::MapFileMissing;
  }
  services.LocateProgramFiles();
  // A failed claim still opens the window, but returns the unguarded result.
  return claimed ? SetupStart::ShowDeviceSetup : SetupStart::ShowDeviceSetupUnguarded;
}

}  // namespace sv
