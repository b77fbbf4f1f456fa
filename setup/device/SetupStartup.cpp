#include "SetupStartup.h"

#include "WindowTitles.h"

namespace sv {

namespace {

void BringForward(WindowSystem& windows, WindowId window) {
  if (windows.IsMinimised(window).value_or(false)) windows.Restore(window);
  windows.Activate(window);
}

}  // namespace

SetupStart StartSetupTool(SetupServices& services) {
  Platform& platform = services.platform();
  // A window with exactly the application title belongs to a running copy (its warning box).
  if (WindowId window = platform.windows->FindByTitle(kSetupInstanceTitle); window != 0) {
    BringForward(*platform.windows, window);
    return SetupStart::AlreadyRunning;
  }
  if (!platform.instances->Claim(kSetupInstanceName)) {
    platform.instances->AskHolderForward(kSetupInstanceName);
    return SetupStart::AlreadyRunning;
  }
  if (!services.OpenMapFile()) {
    services.ShowWarning(kMapFileMissing);
    return SetupStart::MapFileMissing;
  }
  services.LocateProgramFiles();
  return SetupStart::ShowDeviceSetup;
}

}  // namespace sv
