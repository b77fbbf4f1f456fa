// The setup tool on Windows: the same presenters as on Linux, over the Windows services, with the
// Win32 views.
#include <windows.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "BuildVersion.h"
#include "ProgramStart.h"
#include "SetupResources.h"
#include "SetupStartup.h"
#include "Win32DeviceSetupWindow.h"
#include "Win32MapEditorWindow.h"
#include "Win32MessageWindow.h"
#include "Win32Platform.h"

namespace {

// The Windows wording of the help, with backslash paths and %APPDATA%; it is printed for --help
// and after an unknown option.
constexpr std::string_view kUsage =
    "Usage: keyloom [OPTION]...\n"
    "The Sonavista setup tool: assigns programs to the remote's three application keys and sets\n"
    "the speed of its mouse keys in device.txt, and edits the players' key strokes in\n"
    "mapping.txt: in config\\ beside this program, or in the user's own copy of it in\n"
    "%APPDATA%\\Sonavista\\ when that config\\ is not writable.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// Unlike the Linux entry, NoUserCopy ends the tool with status 1, and ShowDeviceSetupUnguarded
// shows the window without answering forward requests from other instances.
int RunSetupTool() {
  sv::Platform platform = sv::MakeWin32SetupToolPlatform();
  sv::Win32MessageWindow messages;
  const sv::ConfigPaths paths = sv::ConfigPaths::ForUser(*platform.files);
  sv::SetupServices services(platform, messages, paths, [](std::string_view text) {
    // std::endl flushes after each message, so every line appears as soon as it is written.
    std::cerr << "keyloom: " << text << std::endl;
  });

  const sv::SetupStart start = sv::StartSetupTool(services);
  switch (start) {
    case sv::SetupStart::AlreadyRunning:
      return 0;
    case sv::SetupStart::MapFileMissing:
    case sv::SetupStart::NoUserCopy:
      return 1;
    case sv::SetupStart::ShowDeviceSetup:
    case sv::SetupStart::ShowDeviceSetupUnguarded:
      break;
  }
  sv::SlotTable slotTable{};  // the map editor's codes live for the run
  // The tool's icon, loaded from its own resources and given to the window.
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(SV_ICON_SETUP));
  sv::Win32DeviceSetupWindow window(services, icon, [&services, &slotTable](HWND owner) {
    sv::ShowMapEditor(services, slotTable, owner);
  });
  // Only the holder of the name may answer.
  if (start == sv::SetupStart::ShowDeviceSetup) {
    platform.instances->AnswerForwardRequests(sv::kSetupInstanceName,
                                              [&window] { window.presenter().ComeForward(); });
  }
  // When Form_Load ends the tool, Run returns false and the exit status is 1.
  return window.Run() ? 0 : 1;
}

}  // namespace

int main() {
  // Called before anything is printed, so the help, the version and any errors go wherever it
  // directs output.
  sv::WriteToParentConsole();
  // As on Linux, only the first argument decides: help or version exits 0 and any other argument
  // exits 2.
  for (const std::string& arg : sv::ProgramArguments()) {
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "keyloom " SV_VERSION "\n";
      return 0;
    }
    std::cerr << "keyloom: unknown option " << arg << "\n" << kUsage;
    return 2;
  }
  return RunSetupTool();
}
