/*
 * Builds the About dialog from Win32 controls, using the AboutForm the presenter supplies. Each
 * picture, label and button is placed by its rectangle, and the Ok click is sent back to the
 * presenter. The constructor presents a default form so the controls exist before content arrives.
 * Connect must be called before Ok can reach the presenter.
 */
#include "Win32AboutWindow.h"

#include <algorithm>

namespace sv {

Win32AboutWindow::Win32AboutWindow(HICON programIcon) : programIcon_(programIcon) {
  dialog_.SetIcon(programIcon);
  dialog_.SetFont(L"MS Sans Serif", 8);  // the forms' font as designed
  Present(AboutForm{});
}

void Win32AboutWindow::Connect(AboutPresenter& presenter) {
  // The presenter is captured by reference, so it must outlive this handler.
  dialog_.onClick = [&presenter](int id) {
    if (id == kCmdOk) presenter.cmdOk_Click();
  };
}

void Win32AboutWindow::Present(const AboutForm& form) {
  dialog_.SetTitle(form.title);
  dialog_.SetClientSize(form.client);
  dialog_.SetBackground(form.background);
  dialog_.Picture(kPicAppIcon, form.picAppIcon, programIcon_);
  const auto label = [this](int id, const AboutLabel& shown) {
    dialog_.Label(id, shown.rect, shown.text, shown.colour, shown.visible);
  };
  label(kLblAppName, form.lblAppName);
  label(kLabel1, form.label1);
  label(kLblAppVersion, form.lblAppVersion);
  label(kLblProgramVersionValue, form.lblProgramVersionValue);
  label(kLblReceiverVersion, form.lblReceiverVersion);
  label(kLblReceiverVersionValue, form.lblReceiverVersionValue);
  // The memory figures vary by machine: their labels reach as far as the Ok button.
  const int okLeft = form.cmdOk.rect.left;
  for (auto [id, memory] : {std::pair{kLblTotalMemory, form.lblTotalMemory},
                            std::pair{kLblAvailableMemory, form.lblAvailableMemory}}) {
    // A memory label is widened to end at Ok's left edge but never narrowed. For example, a label
    // at left 10 and width 80 with Ok at left 150 becomes 140 wide. The pair is a copy, so `form`
    // is not changed.
    memory.rect.width = std::max(memory.rect.width, okLeft - memory.rect.left);
    label(id, memory);
  }
  dialog_.Button(kCmdOk, form.cmdOk.rect, form.cmdOk.text, true);
  dialog_.FitFont();
}

}  // namespace sv
