#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "Agent.h"
#include "AgentCommandLine.h"
#include "BuildVersion.h"
#include "LinuxFiles.h"
#include "LinuxPlatform.h"
#include "LockFileInstance.h"
#include "SessionBackends.h"
#include "TrayForm.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: sonavista [OPTION]...\n"
    "The Sonavista 100 remote-control agent: lives in the tray and turns the remote's buttons\n"
    "into actions on the desktop, as its configuration says: config/ beside this program, or\n"
    "the user's own copy of it in ~/.config/sonavista/ when that config/ is not writable.\n"
    "\n"
    "  --virtual-receiver PATH  read the receiver from the virtual remote's socket at PATH\n"
    "                           (see sonavista-remote) instead of the USB receiver\n"
    "  --verbose                print each button that acts, each receiver link change and\n"
    "                           each message shown\n"
    "  --check                  read the configuration as start-up does, print it and exit\n"
    "  --check-value V1 ... V7  print the config.ini check value for lines 1 to 7\n"
    "  --quit                   end the agent running on this display, as its Exit does\n"
    "  --help                   show this help and exit\n"
    "  --version                show the version and exit\n";

struct Options {
  std::optional<std::string> virtualReceiver;
  bool verbose = false;
};

// The signals that end a session's programs. Blocked before any thread starts, so that they
// arrive only through the descriptor.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
  return set;
}

// Unloads the tray form on an ending signal, as the menu's Exit does: the icon goes, the receiver
// closes, every event loop that runs ends, and so does start-up if it is still under way; the key
// codes borrowed for key strokes are given back and the single-instance lock freed as the
// platform goes.
void UnloadOnEndingSignals(sv::TrayForm& tray, const sigset_t& endingSignals) {
  int fd = signalfd(-1, &endingSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &tray);
  QObject::connect(notifier, &QSocketNotifier::activated, [&tray, fd, notifier] {
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) > 0) {
    }
    notifier->setEnabled(false);
    tray.presenter().Form_Unload();
  });
}

// Qt ends the process with a core dump when it finds no display; say why instead.
bool DesktopSessionReachable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Sends the running copy the signal that unloads it as Exit does, and waits until it has gone.
int QuitRunningCopy() {
  constexpr std::string_view kName = "sonavista";
  const auto holder = sv::LockFileInstance::Holder(kName);
  if (!holder) {
    std::cerr << "sonavista: not running on this display\n";
    return 1;
  }
  if (kill(static_cast<pid_t>(*holder), SIGTERM) != 0) {
    std::cerr << "sonavista: cannot end pid " << *holder << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  // The lock goes last, once the receiver is closed and the icon gone.
  constexpr int kPolls = 200;
  for (int i = 0; i < kPolls; ++i) {
    if (sv::LockFileInstance::Holder(kName) != holder) return 0;
    usleep(50'000);
  }
  std::cerr << "sonavista: pid " << *holder << " has not ended within 10 seconds\n";
  return 1;
}

int RunAgent(int argc, char** argv, const Options& options) {
  if (!DesktopSessionReachable()) {
    std::cerr << "sonavista: no desktop session (DISPLAY is not set); the agent lives in a "
                 "desktop's tray.\n"
                 "Try scripts/run.sh for a demonstration on a virtual display.\n";
    return 1;
  }
  const sigset_t endingSignals = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &endingSignals, nullptr);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  app.setApplicationName("sonavista");

  sv::LinuxPlatform system =
      sv::MakeLinuxPlatform({options.virtualReceiver, sv::SessionBackends()});
  for (const auto& problem : system.problems) std::cerr << "sonavista: " << problem << '\n';

  sv::AgentHooks hooks;
  hooks.notice = [](std::string_view line) { std::cerr << "sonavista: " << line << std::endl; };
  if (options.verbose) {
    hooks.log = [](std::string_view line) { std::cerr << line << std::endl; };
    std::cerr << "key strokes, mouse and windows: " << system.backend << std::endl;
  }

  sv::TrayForm tray(system.platform);
  sv::Agent agent(system.platform, tray.presenter(), tray.presenter(), hooks);
  tray.Attach(agent);
  UnloadOnEndingSignals(tray, endingSignals);
  // An end asked for while start-up showed a message or waited is a clean end, as Exit's is.
  if (!agent.Start()) return tray.presenter().Unloaded() ? 0 : 1;
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto line = sv::ParseAgentCommandLine(args, "a PATH: the virtual remote's socket");
  std::optional<sv::LinuxFiles> files;
  const sv::ImmediateTasks tasks{"sonavista", kUsage, "sonavista " SV_VERSION,
                                 [&files]() -> sv::Files& { return files.emplace(); },
                                 QuitRunningCopy};
  if (auto status = sv::FinishImmediately(line, tasks, std::cout, std::cerr)) return *status;
  return RunAgent(argc, argv, {line->virtualReceiver, line->verbose});
}
