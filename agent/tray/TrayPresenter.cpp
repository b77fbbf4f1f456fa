/*
 * Holds the tray form's logic apart from any toolkit. Load watches suspend and resume and either
 * adds the icon or asks the view to wait for a tray. From then on, icon clicks and menu choices
 * are routed to the attached agent or to the two dialog presenters. active_ is handed to both
 * dialog presenters and decides whether a right click pops up the menu or brings the open dialog
 * forward. Attach must run before any click, sleep event or unload, since those call through
 * agent_.
 */
#include "TrayPresenter.h"

#include "Agent.h"
#include "WindowTitles.h"

namespace sv {

TrayPresenter::TrayPresenter(Platform& platform, TrayView& view, ShutDownView& shutDownView,
                             AboutView& aboutView, std::function<void(std::string_view)> notice)
    : platform_(platform),
      view_(view),
      notice_(std::move(notice)),
      shutDown_(platform, shutDownView, active_, notice_),
      about_(platform, aboutView, active_) {}

void TrayPresenter::Attach(Agent& agent) {
  agent_ = &agent;
  shutDown_.Attach(agent);
  about_.Attach(agent);
}

void TrayPresenter::Load() {
  HookTrayWindow();
  AddIconOrWaitForTray();
  // The notice is printed only when there is no tray and a notice function was given.
  if (!iconAdded_ && notice_) {
    notice_(
        "no system tray yet: the tray icon and its menu appear when a panel with one starts; "
        "until then, end the agent with \"sonavista --quit\" or a signal (SIGTERM)");
  }
  active_ = AgentWindow::Tray;
  view_.SetMenuColour(kMenuColour);
}

void TrayPresenter::AddIconOrWaitForTray() {
  // A tray that comes later gets the picture of the moment, not the program picture.
  const auto kind = view_.AddIcon(picture_, kAgentTitle);
  iconAdded_ = kind.has_value();
  if (kind) trayKind_ = *kind;
  // With no tray, the view calls this same method again when one appears, so each failed attempt
  // sets up the next wait. A success stops the waiting.
  if (!iconAdded_) view_.WatchForTray([this] { AddIconOrWaitForTray(); });
}

void TrayPresenter::SetTrayIconState(bool connected) {
  picture_ = connected ? TrayPicture::ReceiverConnected : TrayPicture::ReceiverNotConnected;
  view_.ShowPicture(picture_);
}

void TrayPresenter::BringActiveWindowForward() {
  if (active_ == AgentWindow::ShutDown) shutDown_.BringToFront();
  if (active_ == AgentWindow::About) about_.BringToFront();
}

void TrayPresenter::HookTrayWindow() {
  platform_.power->WatchSleep([this](bool suspending) { PowerBroadcast(suspending); });
  sleepWatched_ = true;
}

void TrayPresenter::UnhookTrayWindow() {
  platform_.power->WatchSleep({});
  sleepWatched_ = false;
}

void TrayPresenter::PowerBroadcast(bool suspending) {
  if (suspending) {
    agent_->OnSuspend();
  } else {
    agent_->OnResume();
  }
}

void TrayPresenter::Activate() {
  // An XEmbed icon reports a Trigger on the first click of a double click too, so only a
  // StatusNotifierItem icon acts on a single click.
  if (trayKind_ == TrayKind::StatusNotifierItem) agent_->OpenSetup();
}

void TrayPresenter::DoubleClick() { agent_->OpenSetup(); }

void TrayPresenter::TrayRightClick() {
  if (SetupToolRunning()) {
    // A second start brings the running setup tool forward.
    agent_->OpenSetup();
  } else if (active_ == AgentWindow::Tray) {
    // PopUpMenu blocks until the menu closes, and a dismissed menu does nothing.
    if (auto chosen = view_.PopUpMenu()) mFile_Click(*chosen);
  } else {
    BringActiveWindowForward();
  }
}

void TrayPresenter::mFile_Click(int index) {
  switch (index) {
    case kOpenSetup:
      agent_->OpenSetup();
      break;
    case kAbout:
      ShowAbout();
      break;
    case kExit:
      // While the shut-down window is open, Exit does not end the agent: that window comes forward
      // with a beep instead.
      if (ShutDownWindowOpen()) {
        shutDown_.BringToFront();
        platform_.desktop->Beep();
      } else {
        view_.PostClose();
      }
      break;
    default:
      break;
  }
}

void TrayPresenter::ShowAbout() {
  if (active_ == AgentWindow::Tray) {
    about_.Show();
  } else {
    BringActiveWindowForward();
  }
}

void TrayPresenter::Form_Unload() {
  unloaded_ = true;
  agent_->StopTimer();
  agent_->DisconnectReceiver();
  // The tray watch is stopped before the icon is removed, so a tray that appears now cannot add
  // the icon back.
  view_.WatchForTray({});
  view_.RemoveIcon();
  // The power watch is unhooked only if Load hooked it.
  if (sleepWatched_) UnhookTrayWindow();
  CloseAgentWindows();
}

void TrayPresenter::CloseAgentWindows() {
  agent_->StopTimer();
  agent_->DisconnectReceiver();
  if (ShutDownWindowOpen()) shutDown_.Unload();
  agent_->StopTimer();
  agent_->DisconnectReceiver();
  shutDown_.Unload();
  // UnloadTrayForm asks the event loop to quit, and the loop ends only after this method returns,
  // so about_ is still unloaded.
  view_.UnloadTrayForm();
  about_.Unload();
}

bool TrayPresenter::SetupToolRunning() {
  // FindByTitle gives 0 when no window has that title.
  return platform_.windows->FindByTitle(kSetupMainWindowTitle) != 0;
}

bool TrayPresenter::ShutDownWindowOpen() {
  // Our own window counts before the window manager lists it under its title.
  return shutDown_.Loaded() || platform_.windows->FindByTitle(kShutDownTitle) != 0;
}

}  // namespace sv
