#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "AgentConfiguration.h"
#include "AgentControls.h"
#include "AgentWindows.h"
#include "Dispatcher.h"
#include "Platform.h"
#include "ReceiverLink.h"
#include "TrayIcon.h"

namespace sv {

struct AgentHooks {
  // Lines for --verbose: each button code that acts, each link change, each message shown and
  // each time the ticks go to sleep.
  // Empty: silent.
  std::function<void(std::string_view)> log;
  // Failures the user hears of also without --verbose: a second copy, a program that does not
  // start.
  std::function<void(std::string_view)> notice;
};

// The resident agent: start-up, the periodic tick and the controls other parts use.
class Agent final : public AgentControls {
 public:
  static constexpr int kIconDelayTicks = 51;
  static constexpr std::chrono::milliseconds kSetupWindowPoll{250};
  static constexpr std::chrono::seconds kSetupWindowAppears{30};

  Agent(Platform& platform, TrayIcon& tray, AgentWindows& windows, AgentHooks hooks);

  // The start-up steps in order. False when the agent must end: a second copy, a message that
  // ends it has been shown, or the tray form was unloaded meanwhile (an ending signal or Exit
  // while start-up showed a message or waited for the setup tool).
  bool Start();

  // One tick of the periodic timer. With a receiver linked it ends when the report has been read
  // (through the event loop) and dispatched.
  void TickProc();

  // The system is about to suspend, or has resumed.
  void OnSuspend();
  void OnResume();

  // Starts the setup tool (or brings the open agent dialog forward); true when it was started.
  bool OpenSetup();

  void StartTimer() override;
  void StopTimer() override;
  bool ConnectReceiver() override;
  void DisconnectReceiver();
  void PauseReceiver(std::string_view activity) override;

  bool TimerRunning() const { return timerRunning_; }
  bool IconShowsConnected() const { return shownState_; }
  // Whether the icon is to follow a change of the link once the delay has passed.
  bool IconChangePending() const { return iconChange_; }
  std::int32_t OsCode() const { return osCode_; }
  const AgentConfiguration& configuration() const { return configuration_; }
  ReceiverLink& link() { return link_; }
  Dispatcher& dispatcher() { return *dispatcher_; }

 private:
  // `reload`: the configuration files may have changed.
  void RunTick(bool reload);
  void Dispatch(std::uint32_t code);
  void FinishTick();
  // Ends the hold on the ticks that a waiting read put on; a tick that fell due meanwhile runs
  // once the current one has finished.
  void ReleaseTicks();
  void ShowWarning(std::string_view text);
  void WaitForSetupTool();

  Platform& platform_;
  TrayIcon& tray_;
  AgentWindows& windows_;
  AgentHooks hooks_;
  AgentConfiguration configuration_;
  // The picture the tray icon shows, and whether it is to change: the link says when it settles.
  bool shownState_ = false;
  bool iconChange_ = false;
  ReceiverLink link_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::int32_t osCode_ = 0;
  bool timerRunning_ = false;
  std::uint8_t iconDelayCounter_ = 0;
  bool iconRefresh_ = false;
  bool tickDue_ = false;
  bool tickDeferred_ = false;
  bool ticksHeld_ = false;
};

}  // namespace sv
