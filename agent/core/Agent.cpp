#include "Agent.h"

#include <iostream>
#include <thread>

#include "Launcher.h"
#include "Version.h"
#include "WindowTitles.h"

namespace sv {

Agent::Agent(Platform& platform, TrayIcon& tray, AgentWindows& windows, AgentHooks hooks)
    : platform_(platform),
      tray_(tray),
      windows_(windows),
      hooks_(std::move(hooks)),
      configuration_(
          *platform.files, ConfigPaths::BesideExecutable(*platform.files),
          [this](std::string_view text) { ShowWarning(text); },
          [](std::string_view reason) { std::cerr << "sonavista: " << reason << '\n'; }),
      link_(*platform.hid, shownState_, [this] {
        if (dispatcher_) dispatcher_->state().ForgetButton();
      }) {
  if (hooks_.log) link_.SetLog(hooks_.log);
  if (!hooks_.pause) {
    hooks_.pause = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };
  }
}

void Agent::ShowWarning(std::string_view text) {
  platform_.messages->ShowWarning(kAgentTitle, text);
}

bool Agent::Start() {
  if (platform_.windows->FindByTitle(kAgentTitle) != 0 ||
      !platform_.instances->Claim("sonavista")) {
    return false;
  }
  if (!configuration_.ReadInstallation()) return false;

  const ConfigValues& values = configuration_.values();
  dispatcher_ = std::make_unique<Dispatcher>(
      platform_, *this, windows_, RepeatDelays{values.volumeRepeatDelay, values.buttonRepeatDelay},
      hooks_.log);
  link_.Configure(std::chrono::milliseconds(values.readTimeoutMs), values.aaAllowance);
  dispatcher_->volume().OpenMixer();
  osCode_ = OsVersionCode(*platform_.version);

  tray_.Load();
  const bool connected = link_.ConnectReceiver();
  shownState_ = connected;
  tray_.SetTrayIconState(connected);
  StartTimer();

  if (!configuration_.DeviceFileExists()) {
    ShowWarning(kFirstRunMessage);
    OpenSetup();
    WaitForSetupTool();
  }
  return configuration_.LoadPrograms();
}

void Agent::WaitForSetupTool() {
  // No tick runs during the wait, as no events are handled; the window is given time to appear
  // and then looked for a few times a second while the user works in it.
  auto present = [this] { return platform_.windows->FindByTitle(kSetupMainWindowTitle) != 0; };
  const auto polls = kSetupWindowAppears / kSetupWindowPoll;
  for (int i = 0; i < polls && !present(); ++i) hooks_.pause(kSetupWindowPoll);
  while (present()) hooks_.pause(kSetupWindowPoll);
}

void Agent::TickProc() {
  configuration_.ReloadIfChanged();
  if (link_.IsReceiverConnected()) {
    const std::uint32_t code = link_.ReadButtonCode(dispatcher_->state().previousButtonCode);
    dispatcher_->DispatchButton(code, configuration_.programs(), configuration_.mouseSpeed());
  } else {
    link_.ConnectReceiver();
  }

  if (link_.ChangeFlag()) {
    if (iconDelayCounter_ <= kIconDelayTicks - 1) {
      ++iconDelayCounter_;
    } else {
      tray_.SetTrayIconState(link_.ConnectedFlag());
      link_.ClearChangeFlag();
      shownState_ = link_.ConnectedFlag();
      iconDelayCounter_ = 0;
    }
  }
  if (iconRefresh_) {
    tray_.SetTrayIconState(link_.ConnectedFlag());
    iconRefresh_ = false;
  }
}

void Agent::OnSuspend() {
  StopTimer();
  DisconnectReceiver();
  dispatcher_->state().previousButtonCode = 0;
  tray_.SetTrayIconState(false);
}

void Agent::OnResume() {
  dispatcher_->state().previousButtonCode = 0;
  iconRefresh_ = true;
  link_.RaiseChangeFlag();
  StartTimer();
}

void Agent::OpenSetup() {
  ActiveAgentWindow active{windows_.ActiveWindowIsTray(),
                           [this] { windows_.BringActiveWindowForward(); }};
  auto started = sv::OpenSetup(*platform_.files, *platform_.processes, *this, active);
  if (!started && hooks_.log) hooks_.log("cannot start the setup tool: " + started.error().message);
}

void Agent::StartTimer() {
  if (timerRunning_) return;
  const int interval = configuration_.values().tickIntervalMs;
  if (interval <= 0) return;
  platform_.timer->Start(interval, [this] { TickProc(); });
  timerRunning_ = true;
}

void Agent::StopTimer() {
  if (!timerRunning_) return;
  platform_.timer->Stop();
  timerRunning_ = false;
}

bool Agent::ConnectReceiver() { return link_.ConnectReceiver(); }

void Agent::DisconnectReceiver() { link_.DisconnectReceiver(); }

}  // namespace sv
