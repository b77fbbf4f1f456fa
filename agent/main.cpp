#include <QApplication>
#include <chrono>
#include <iostream>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "Agent.h"
#include "ConfigPaths.h"
#include "ConfigurationCheck.h"
#include "LinuxFiles.h"
#include "LinuxPlatform.h"
#include "TrayForm.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: sonavista [OPTION]...\n"
    "The Sonavista 100 remote-control agent: lives in the tray and turns the remote's buttons\n"
    "into actions on the desktop, as config/ beside this program says.\n"
    "\n"
    "  --virtual-receiver PATH  read the receiver from the virtual remote's socket at PATH\n"
    "                           (see sonavista-remote) instead of the USB receiver\n"
    "  --verbose                print each button that acts and each receiver link change\n"
    "  --check                  read the configuration as start-up does, print it and exit\n"
    "  --check-value V1 ... V7  print the config.ini check value for lines 1 to 7\n"
    "  --help                   show this help and exit\n"
    "  --version                show the version and exit\n";

struct Options {
  std::optional<std::string> virtualReceiver;
  bool verbose = false;
};

int RunAgent(int argc, char** argv, const Options& options) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  app.setApplicationName("sonavista");

  sv::LinuxPlatform system = sv::MakeLinuxPlatform({options.virtualReceiver});
  for (const auto& problem : system.problems) std::cerr << "sonavista: " << problem << '\n';

  sv::AgentHooks hooks;
  if (options.verbose) {
    hooks.log = [](std::string_view line) { std::cerr << line << std::endl; };
  }
  hooks.pause = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };

  sv::TrayForm tray(system.platform);
  sv::Agent agent(system.platform, tray.presenter(), tray.presenter(), hooks);
  tray.Attach(agent);
  if (!agent.Start()) return 1;
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--check-value") {
    return sv::PrintCheckValue(std::span(args).subspan(1), std::cout, std::cerr);
  }
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (args[i] == "--version") {
      std::cout << "sonavista 1.0.9\n";
      return 0;
    }
    if (args[i] == "--check") {
      sv::LinuxFiles files;
      return sv::RunConfigurationCheck(files, sv::ConfigPaths::BesideExecutable(files), std::cout,
                                       std::cerr);
    }
    if (args[i] == "--verbose") {
      options.verbose = true;
    } else if (args[i] == "--virtual-receiver" && i + 1 < args.size()) {
      options.virtualReceiver = std::string(args[++i]);
    } else {
      std::cerr << "sonavista: unknown option " << args[i] << "\n" << kUsage;
      return 2;
    }
  }
  return RunAgent(argc, argv, options);
}
