#include "ShutDownPresenter.h"

#include "Agent.h"

namespace sv {

namespace {
constexpr std::int32_t kWindows98 = 2;
}  // namespace

ShutDownPresenter::ShutDownPresenter(Platform& platform, ShutDownView& view, AgentWindow& active)
    : platform_(platform), view_(view), active_(active) {}

void ShutDownPresenter::Attach(Agent& agent) { agent_ = &agent; }

void ShutDownPresenter::ShowShutDownConfirmation() {
  Form_Load();
  view_.SetTopMost(true);
  view_.ShowModal();
  Form_QueryUnload();
}

void ShutDownPresenter::Form_Load() {
  view_.Present(kShutDownForm);
  view_.MoveTo(CentreForm(platform_.desktop->Screen(), view_.FrameSize()));
  platform_.desktop->Beep();
  active_ = AgentWindow::ShutDown;
}

void ShutDownPresenter::PlaceCursor(Rect shutDownButtonOnScreen) {
  platform_.input->SetCursorPosition(CentreOf(shutDownButtonOnScreen));
}

void ShutDownPresenter::cmdShutDown_Click() {
  agent_->StopTimer();
  Result<void> requested = Error{"the shut-down privilege is not held"};
  if (agent_->OsCode() == kWindows98) {
    requested = platform_.power->RequestShutDown(ShutDownKind::ShutDown);
  } else if (platform_.power->EnableShutdownPrivilege()) {
    requested = platform_.power->RequestShutDown(ShutDownKind::PowerOff);
  }
  // The window stays open; the remote must keep working when the machine stays on.
  if (!requested) agent_->StartTimer();
}

void ShutDownPresenter::cmdCancel_Click() { view_.Unload(); }

void ShutDownPresenter::Form_QueryUnload() { active_ = AgentWindow::Tray; }

}  // namespace sv
