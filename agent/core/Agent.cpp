#include "Agent.h"

#include <iostream>
#include <utility>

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
          [](std::string_view message, std::string_view reason) {
            std::cerr << "sonavista: " << message << (message.empty() ? "" : ": ") << reason
                      << '\n';
          }),
      link_(
          *platform.hid,
          [this] {
            if (dispatcher_) dispatcher_->LinkClosed();
          },
          [this](bool connected) { iconChange_ = connected != shownState_; }) {
  if (hooks_.log) link_.SetLog(hooks_.log);
}

void Agent::ShowWarning(std::string_view text) {
  if (hooks_.log) hooks_.log("warning: " + std::string(text));
  platform_.messages->ShowWarning(kAgentTitle, text);
}

bool Agent::Start() {
  // The claim is asked for also when the window shows a copy is running, for the holder's pid.
  const bool windowShown = platform_.windows->FindByTitle(kAgentTitle) != 0;
  if (auto claimed = platform_.instances->Claim("sonavista"); windowShown || !claimed) {
    if (hooks_.notice) {
      hooks_.notice(claimed ? "already running (its window is on this display)"
                            : claimed.reason);
    }
    return false;
  }
  // Chosen as the run starts, as the setup tool chooses, when the user's copy is made.
  configuration_.ReadFrom(ConfigPaths::ForUser(*platform_.files));
  if (auto copied = CompleteUserCopy(*platform_.files, configuration_.paths());
      !copied && hooks_.notice) {
    hooks_.notice("cannot make your copy of the configuration: " + copied.error().message);
  }
  if (!configuration_.ReadInstallation()) return false;

  const ConfigValues& values = configuration_.values();
  dispatcher_ = std::make_unique<Dispatcher>(
      platform_, *this, windows_, RepeatDelays{values.volumeRepeatDelay, values.buttonRepeatDelay},
      hooks_.log, hooks_.notice);
  link_.Configure(std::chrono::milliseconds(values.readTimeoutMs), values.aaAllowance);
  osCode_ = OsVersionCode(*platform_.version);

  tray_.Load();
  const bool connected = link_.ConnectReceiver();
  shownState_ = connected;
  tray_.SetTrayIconState(connected);
  // The sound server's connection shows nothing and takes a while: the receiver goes first.
  dispatcher_->volume().OpenMixer();
  StartTimer();

  if (!configuration_.DeviceFileExists()) {
    ShowWarning(kFirstRunMessage);
    if (tray_.Unloaded()) return false;
    if (OpenSetup()) WaitForSetupTool();
    if (tray_.Unloaded()) return false;
  }
  return configuration_.LoadPrograms() && !tray_.Unloaded();
}

void Agent::WaitForSetupTool() {
  // No tick runs while the user works in the setup tool, and the receiver stays closed, so that
  // nothing pressed meanwhile acts afterwards. The event loop goes on between the looks: the tray
  // answers, and an ending signal unloads the tray form, which ends the wait.
  StopTimer();
  PauseReceiver("while the setup tool is open");
  auto present = [this] { return platform_.windows->FindByTitle(kSetupMainWindowTitle) != 0; };
  auto ending = [this] { return tray_.Unloaded(); };
  const auto polls = kSetupWindowAppears / kSetupWindowPoll;
  for (int i = 0; i < polls && !ending() && !present(); ++i) platform_.pause->For(kSetupWindowPoll);
  if (hooks_.log && !ending()) {
    hooks_.log(present() ? "waiting until the setup tool's window closes"
                         : "the setup tool's window did not appear");
  }
  while (!ending() && present()) platform_.pause->For(kSetupWindowPoll);
  if (ending()) return;
  ConnectReceiver();
  StartTimer();
}

void Agent::TickProc() {
  // Ticks never overlap: while a read waits the timer holds them (see RunTick).
  if (tickDeferred_) return;
  if (configuration_.ChangeSeen()) {
    // A reload may show a message, and ticks must go on inside it.
    tickDeferred_ = true;
    platform_.timer->Defer([this] {
      tickDeferred_ = false;
      // Ticks stopped before the loop came here (a suspend, the wait for the setup tool) keep
      // the receiver closed; the change waits for the next tick.
      if (timerRunning_) RunTick(true);
    });
    return;
  }
  RunTick(false);
}

void Agent::RunTick(bool reload) {
  tickDue_ = false;
  if (reload) configuration_.ReloadIfChanged();
  if (link_.IsReceiverConnected()) {
    link_.ReadButtonCode(dispatcher_->state().previousButtonCode, [this](std::uint32_t code) {
      ReleaseTicks();
      if (code == 0) return Dispatch(code);
      // A report already there is answered inside the timer's handling, and a button may open a
      // modal window (the shut-down confirmation, a message) in which ticks must go on.
      tickDeferred_ = true;
      platform_.timer->Defer([this, code] {
        tickDeferred_ = false;
        // Nothing pressed before the ticks stopped acts after.
        if (timerRunning_) Dispatch(code);
      });
    });
    // Ticks that fall due while the read waits could only wait for it as well.
    if (link_.ReadPending()) {
      platform_.timer->Hold();
      ticksHeld_ = true;
    }
  } else {
    link_.ConnectReceiver();
    FinishTick();
  }
}

void Agent::Dispatch(std::uint32_t code) {
  dispatcher_->DispatchButton(code, configuration_.programs(), configuration_.mouseSpeed());
  FinishTick();
}

void Agent::FinishTick() {
  if (iconChange_) {
    if (iconDelayCounter_ <= kIconDelayTicks - 1) {
      ++iconDelayCounter_;
    } else {
      shownState_ = link_.IsReceiverConnected();
      tray_.SetTrayIconState(shownState_);
      iconChange_ = false;
      iconDelayCounter_ = 0;
    }
  }
  if (iconRefresh_) {
    tray_.SetTrayIconState(link_.IsReceiverConnected());
    iconRefresh_ = false;
  }
  if (std::exchange(tickDue_, false) && timerRunning_) return TickProc();
  // With no receiver to find and nothing left to show, the next ticks would find what this one
  // did until the event loop hears of a change (a device node, a configuration file): sparing
  // their wake-ups matters on a laptop that runs all day without the receiver.
  if (timerRunning_ && !iconChange_ && !iconRefresh_ && link_.NothingToFindUntilTheLoopWakes() &&
      configuration_.ChangesWakeTheLoop()) {
    platform_.timer->SleepUntilTheLoopWakes();
    if (hooks_.log) hooks_.log("ticks sleep until something changes");
  }
}

void Agent::ReleaseTicks() {
  if (std::exchange(ticksHeld_, false) && platform_.timer->Resume()) tickDue_ = true;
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
  iconChange_ = true;
  StartTimer();
}

bool Agent::OpenSetup() {
  ActiveAgentWindow active{windows_.ActiveWindowIsTray(),
                           [this] { windows_.BringActiveWindowForward(); }};
  auto opened = sv::OpenSetup(*platform_.files, *platform_.processes, *this, active);
  if (!opened) {
    if (hooks_.notice) hooks_.notice(opened.error().message);
    return false;
  }
  return *opened == SetupOpening::Started;
}

void Agent::StartTimer() {
  if (timerRunning_) return;
  const int interval = configuration_.values().tickIntervalMs;
  if (interval <= 0) return;
  platform_.timer->Start(interval, [this] { TickProc(); });
  timerRunning_ = true;
  ticksHeld_ = false;
}

void Agent::StopTimer() {
  if (!timerRunning_) return;
  platform_.timer->Stop();
  timerRunning_ = false;
  ticksHeld_ = false;
}

bool Agent::ConnectReceiver() { return link_.ConnectReceiver(); }

void Agent::DisconnectReceiver() {
  link_.DisconnectReceiver();  // drops a read that waits
  ReleaseTicks();
}

void Agent::PauseReceiver(std::string_view activity) {
  link_.PauseReceiver(activity);
  ReleaseTicks();
}

}  // namespace sv
