#include <iostream>
#include <string_view>
#include <vector>

#include "ConfigPaths.h"
#include "ConfigurationCheck.h"
#include "LinuxFiles.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: sonavista [OPTION]\n"
    "The Sonavista 100 remote-control agent: lives in the tray and turns the remote's buttons\n"
    "into actions on the desktop, as config/ beside this program says.\n"
    "\n"
    "  --check                  read the configuration as start-up does, print it and exit\n"
    "  --check-value V1 ... V7  print the config.ini check value for lines 1 to 7\n"
    "  --help                   show this help and exit\n"
    "  --version                show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::cout << "sonavista 1.0.9\n";
    return 0;
  }
  if (!args.empty() && args[0] == "--check-value") {
    return sv::PrintCheckValue(std::span(args).subspan(1), std::cout, std::cerr);
  }
  if (!args.empty() && args[0] == "--check") {
    sv::LinuxFiles files;
    return sv::RunConfigurationCheck(files, sv::ConfigPaths::BesideExecutable(files), std::cout,
                                     std::cerr);
  }
  std::cerr << "sonavista: the agent itself is not built yet; try --check\n" << kUsage;
  return 2;
}
