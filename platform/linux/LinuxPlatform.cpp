/*
 * Builds the two sets of Linux services: the agent's full platform and the setup tool's smaller
 * one. Both take the keyboard and window services from ChooseSession, which also fills the
 * result's problems and backend description. Each then fills the other Platform slots it uses by
 * constructing them directly. The agent's files and receiver bus learn of changes from the Qt
 * event loop; the setup tool's files keep the constructor's default notice.
 */
#include "LinuxPlatform.h"

#include <cstdlib>

#include "HidapiBus.h"
#include "LinuxFiles.h"
#include "LinuxVersionInfo.h"
#include "LockFileInstance.h"
#include "LogindPower.h"
#include "MprisPlayers.h"
#include "PosixProcesses.h"
#include "PulseMixer.h"
#include "QtDesktop.h"
#include "QtMessageBoxes.h"
#include "QtPause.h"
#include "QtTickTimer.h"
#include "VirtualReceiverBus.h"

namespace sv {

namespace {

// The session's services from the first backend that serves it; when none does, `unserved`
// begins the line that says why.
SessionChoice ChooseSession(std::span<const SessionBackend> backends, bool withInput,
                            std::string_view unserved, LinuxPlatform& result) {
  // A name set in the environment is passed on as the backend to try first; when the variable is
  // unset, an empty view is passed instead.
  const char* named = std::getenv(kSessionBackendVariable);
  SessionChoice choice =
      ChooseSessionBackend(backends, withInput, named != nullptr ? named : std::string_view());
  // The backends' own problems come first, and the line for an unserved session is appended after
  // them, as `unserved` followed by the error's message.
  result.problems = std::move(choice.problems);
  if (!choice.services.status) {
    result.problems.push_back(std::string(unserved) + choice.services.status.error().message);
  }
  // The description is copied whether or not a backend served the session.
  result.backend = choice.services.description;
  return choice;
}

}  // namespace

LinuxPlatform MakeLinuxPlatform(const LinuxPlatformOptions& options) {
  LinuxPlatform result;
  Platform& p = result.platform;
  // The event loop runs between ticks: the watches that ticks ask learn of changes from it.
  p.files = std::make_unique<LinuxFiles>(WatchNotice::kEventLoop);
  p.version = std::make_unique<LinuxVersionInfo>();
  SessionChoice session = ChooseSession(options.sessionBackends, true,
                                        "no key strokes, mouse or window control: ", result);
  p.keyboard = std::move(session.services.keyboard);
  p.input = std::move(session.services.input);
  p.windows = std::move(session.services.windows);
  // With a socket given, the receiver is the virtual one on that socket; otherwise the HID devices
  // are read through hidapi.
  p.hid = options.virtualReceiverSocket
              ? MakeVirtualReceiverBus(*options.virtualReceiverSocket, WatchNotice::kEventLoop)
              : MakeHidapiBus(WatchNotice::kEventLoop);
  p.mixer = std::make_unique<PulseMixer>();
  p.mediaPlayers = std::make_unique<MprisPlayers>();
  p.processes = std::make_unique<PosixProcesses>();
  p.power = std::make_unique<LogindPower>();
  p.desktop = std::make_unique<QtDesktop>();
  p.timer = std::make_unique<QtTickTimer>();
  p.pause = std::make_unique<QtPause>();
  p.messages = std::make_unique<QtMessageBoxes>();
  p.instances = std::make_unique<LockFileInstance>();
  return result;
}

LinuxPlatform MakeSetupToolPlatform(std::span<const SessionBackend> sessionBackends) {
  LinuxPlatform result;
  Platform& p = result.platform;
  // No notice is passed here, so the files use the constructor's default rather than the event
  // loop.
  p.files = std::make_unique<LinuxFiles>();
  p.version = std::make_unique<LinuxVersionInfo>();
  SessionChoice session =
      ChooseSession(sessionBackends, false,
                    "no window control, so a second start cannot bring this one forward: ", result);
  p.windows = std::move(session.services.windows);
  p.keyboard = std::move(session.services.keyboard);  // the map editor's key names
  p.processes = std::make_unique<PosixProcesses>();
  p.desktop = std::make_unique<QtDesktop>();
  p.messages = std::make_unique<QtMessageBoxes>();
  p.instances = std::make_unique<LockFileInstance>();
  return result;
}

}  // namespace sv
