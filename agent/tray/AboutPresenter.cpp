/*
 * Builds the About window's contents, hands them to the view, centres the window and puts the
 * cursor on OK. The contents are the designed defaults plus the program version, the receiver
 * version and the machine's memory. Show runs Form_Load, then the view's modal loop, then
 * Form_Unload; active_ is About between them. Attach must come before Show, because Form_Load
 * reads the receiver version through agent_.
 */
#include "AboutPresenter.h"

#include <cmath>

#include "Agent.h"
#include "BuildVersion.h"
#include "WindowTitles.h"

namespace sv {

ProgramVersion AgentVersion() { return {SV_VERSION_MAJOR, SV_VERSION_MINOR, SV_VERSION_PATCH}; }

AboutPresenter::AboutPresenter(Platform& platform, AboutView& view, AgentWindow& active,
                               ProgramVersion version)
    : platform_(platform), view_(view), active_(active), version_(version) {}

void AboutPresenter::Attach(Agent& agent) { agent_ = &agent; }

void AboutPresenter::Show() {
  Form_Load();
  view_.ShowModal();
  Form_Unload();
}

void AboutPresenter::Form_Load() {
  AboutForm form;
  form.background = kAboutBackground;

  form.lblAppVersion.colour = kBlue;
  form.lblProgramVersionValue.colour = form.lblAppVersion.colour;
  // The receiver caption starts blue here and is set back to red below when no receiver is linked.
  form.lblReceiverVersion.colour = form.lblAppVersion.colour;
  form.lblReceiverVersionValue.colour = form.lblAppVersion.colour;

  // Each value label takes its caption's row; the receiver value also takes the program value's
  // left edge, 168.
  form.lblProgramVersionValue.rect.top = form.lblAppVersion.rect.top;
  form.lblProgramVersionValue.rect.height = form.lblAppVersion.rect.height;
  form.lblReceiverVersionValue.rect.top = form.lblReceiverVersion.rect.top;
  form.lblReceiverVersionValue.rect.height = form.lblReceiverVersion.rect.height;
  form.lblReceiverVersionValue.rect.left = form.lblProgramVersionValue.rect.left;

  form.lblAppName.text = kAgentTitle;
  form.title = "About " + std::string(kAgentTitle);

  // Version {1, 2, 3} gives "V1.2.3".
  form.lblProgramVersionValue.text = "V" + std::to_string(version_.major) + "." +
                                     std::to_string(version_.minor) + "." +
                                     std::to_string(version_.revision);

  const std::string receiver = agent_->link().ReceiverVersionText();
  if (!receiver.empty()) {
    form.lblReceiverVersionValue.text = "V" + receiver;
    form.lblReceiverVersionValue.visible = true;
  } else {
    form.lblReceiverVersion.colour = kRed;
    form.lblReceiverVersion.text = "Receiver is not connected !!!";
    form.lblReceiverVersionValue.visible = false;
  }

  const MemoryStatus memory = platform_.desktop->Memory();
  form.lblTotalMemory.text =
      "Total Memory    " + std::to_string(memory.totalPhysicalBytes / (1024 * 1024)) + " MB";
  form.lblAvailableMemory.text =
      "Available           " + std::to_string(100 - memory.loadPercent) + "%";

  // The contents are stored before Present, so form() returns what the view shows.
  form_ = form;
  view_.Present(form_);

  // Placed after Present, because the frame size depends on the contents just presented.
  const Point topLeft = CentreForm(platform_.desktop->Screen(), view_.FrameSize());
  view_.MoveTo(topLeft);

  // The button's place is taken from the window's outer corner; a quarter of an inch allows for
  // the title bar.
  const Rect ok = form_.cmdOk.rect;
  const int titleAllowance = static_cast<int>(std::lround(platform_.desktop->DotsPerInch() / 4));
  // The designed OK button {192, 136, 89, 25} puts the cursor 236 across and 148 down from the
  // corner. At 96 dots per inch, 24 more goes down for the title bar.
  platform_.input->SetCursorPosition({topLeft.x + (2 * ok.left + ok.width) / 2,
                                      topLeft.y + (2 * ok.top + ok.height) / 2 + titleAllowance});

  active_ = AgentWindow::About;
}

void AboutPresenter::cmdOk_Click() { view_.Unload(); }

// The tray becomes the active agent window again.
void AboutPresenter::Form_Unload() { active_ = AgentWindow::Tray; }

}  // namespace sv
