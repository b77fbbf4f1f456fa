/*
 * Runs frmShutDown: it loads the window, shows it modally, and on close marks the tray as the
 * active window again. A click on Shut down stops the agent's timer and sends an asynchronous
 * request. requestPending_ ignores further clicks until the answer comes. A refusal restarts the
 * timer and shows a warning. Attach must be called before any click, because agent_ is
 * dereferenced without a check.
 */
#include "ShutDownPresenter.h"

#include "Agent.h"
#include "WindowTitles.h"

namespace sv {

namespace {
constexpr std::int32_t kWindows98 = 2;
}  // namespace

ShutDownPresenter::ShutDownPresenter(Platform& platform, ShutDownView& view, AgentWindow& active,
                                     std::function<void(std::string_view)> notice)
    : platform_(platform), view_(view), active_(active), notice_(std::move(notice)) {}

void ShutDownPresenter::Attach(Agent& agent) { agent_ = &agent; }

void ShutDownPresenter::ShowShutDownConfirmation() {
  Form_Load();
  view_.SetTopMost(true);
  view_.ShowModal();
  // Runs once the modal loop has returned, however the window was closed.
  Form_QueryUnload();
}

void ShutDownPresenter::Form_Load() {
  view_.Present(kShutDownForm);
  // Present must come first, because the frame size depends on the client size it sets.
  view_.MoveTo(CentreForm(platform_.desktop->Screen(), view_.FrameSize()));
  platform_.desktop->Beep();
  active_ = AgentWindow::ShutDown;
}

void ShutDownPresenter::PlaceCursor(Rect shutDownButtonOnScreen) {
  platform_.input->SetCursorPosition(CentreOf(shutDownButtonOnScreen));
}

void ShutDownPresenter::cmdShutDown_Click() {
  if (requestPending_) return;
  agent_->StopTimer();
  // For this OS code the plain ShutDown is requested without asking for a privilege; otherwise
  // PowerOff is requested only after the privilege is granted.
  if (agent_->OsCode() == kWindows98) {
    Request(ShutDownKind::ShutDown);
  } else if (platform_.power->EnableShutdownPrivilege()) {
    Request(ShutDownKind::PowerOff);
  } else {
    NotShutDown(Error{"the system does not permit it"});
  }
}

void ShutDownPresenter::Request(ShutDownKind kind) {
  requestPending_ = true;
  platform_.power->RequestShutDown(kind, [this](Result<void> answer) {
    // Cleared before the result is handled, so after a refusal the user can click again.
    requestPending_ = false;
    if (!answer) NotShutDown(answer.error());
  });
}

void ShutDownPresenter::NotShutDown(const Error& why) {
  if (notice_) notice_("cannot shut down: " + why.message);
  // The window stays open; the remote must keep working when the machine stays on, also while
  // the message is shown.
  agent_->StartTimer();
  platform_.messages->ShowWarning(kAgentTitle, std::string(kNotShutDownMessage) + why.message);
}

void ShutDownPresenter::cmdCancel_Click() { view_.Unload(); }

void ShutDownPresenter::Form_QueryUnload() { active_ = AgentWindow::Tray; }

}  // namespace sv
