/*
 * Linux entry point of the setup tool. It handles the two options and refuses to start without a
 * display, then builds the platform, configuration paths and services and asks StartSetupTool
 * whether to go on. If so, it loads the device setup window, lets forward requests from other
 * instances bring that window forward, and runs Qt's event loop until the window closes.
 */
#include <QApplication>
#include <QIcon>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "BuildVersion.h"
#include "DeviceSetupWindow.h"
#include "LinuxPlatform.h"
#include "MapEditorWindow.h"
#include "MessageWindow.h"
#include "SetupStartup.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: keyloom [OPTION]...\n"
    "The Sonavista setup tool: assigns programs to the remote's three application keys and sets\n"
    "the speed of its mouse keys in device.txt, and edits the players' key strokes in\n"
    "mapping.txt: in config/ beside this program, or in the user's own copy of it in\n"
    "~/.config/sonavista/ when that config/ is not writable.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// Qt ends the process with a core dump when it finds no display; say why instead.
bool DesktopSessionReachable() {
  // Any one of the three variables that is set and non-empty is enough, even if it points nowhere;
  // a set QT_QPA_PLATFORM also lets a non-display platform plugin start.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int RunSetupTool(int argc, char** argv) {
  // This check runs before QApplication is constructed, which is where Qt would otherwise fail.
  if (!DesktopSessionReachable()) {
    std::cerr << "keyloom: no desktop session (DISPLAY is not set); the setup tool is a window "
                 "on the desktop.\n";
    return 1;
  }
  QApplication app(argc, argv);
  app.setApplicationName("keyloom");
  app.setWindowIcon(QIcon(":/icons/keyloom.svg"));

  sv::LinuxPlatform system = sv::MakeSetupToolPlatform();
  for (const auto& problem : system.problems) std::cerr << "keyloom: " << problem << '\n';
  sv::MessageWindow messages;
  const sv::ConfigPaths paths = sv::ConfigPaths::ForUser(*system.platform.files);
  // A failed user copy is only reported; the tool goes on with the paths it already has.
  if (auto copied = sv::CompleteUserCopy(*system.platform.files, paths); !copied) {
    std::cerr << "keyloom: cannot make your copy of the configuration: " << copied.error().message
              << '\n';
  }
  sv::SetupServices services(system.platform, messages, paths, [](std::string_view text) {
    std::cerr << "keyloom: " << text << '\n';
  });

  switch (sv::StartSetupTool(services)) {
    case sv::SetupStart::AlreadyRunning:
      return 0;
    case sv::SetupStart::MapFileMissing:
      return 1;
    case sv::SetupStart::ShowDeviceSetup:
      break;
  }
  // The table lives in this frame, so the reference held by the map editor callback stays valid
  // while app.exec runs.
  sv::SlotTable slotTable{};  // the map editor's codes live for the run
  sv::DeviceSetupWindow window(services, [&services, &slotTable](QWidget& parent) {
    sv::ShowMapEditor(services, slotTable, parent);
  });
  system.platform.instances->AnswerForwardRequests(sv::kSetupInstanceName,
                                                   [&window] { window.presenter().ComeForward(); });
  // When Load returns false, the tool ends with status 1 before the event loop starts.
  if (!window.Load()) return 1;
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // Only the first argument decides: help or version exits 0 and anything else exits 2, so
  // "--version --bogus" prints the version.
  for (auto arg : args) {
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
  return RunSetupTool(argc, argv);
}
