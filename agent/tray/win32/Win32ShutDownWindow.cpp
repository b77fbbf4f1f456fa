#include "Win32ShutDownWindow.h"

namespace sv {

Win32ShutDownWindow::Win32ShutDownWindow(HICON programIcon) {
  dialog_.SetIcon(programIcon);
  dialog_.SetFont(L"MS Sans Serif", 8);  // the forms' font as designed
  Present(kShutDownForm);
}

void Win32ShutDownWindow::Connect(ShutDownPresenter& presenter) {
  dialog_.onClick = [&presenter](int id) {
    if (id == kCmdShutDown) presenter.cmdShutDown_Click();
    if (id == kCmdCancel) presenter.cmdCancel_Click();
  };
  // The button's place on the screen is known once the window stands there.
  dialog_.onShown = [this, &presenter] { presenter.PlaceCursor(dialog_.ScreenRect(kCmdShutDown)); };
}

void Win32ShutDownWindow::Present(const ShutDownForm& form) {
  dialog_.SetTitle(form.title);
  dialog_.SetClientSize(form.client);
  dialog_.Label(kTxtShutDown, form.txtShutDown.rect, form.txtShutDown.text);
  // Made in tab order.
  dialog_.Button(kCmdCancel, form.cmdCancel.rect, form.cmdCancel.text);
  dialog_.Button(kCmdShutDown, form.cmdShutDown.rect, form.cmdShutDown.text, true);
  dialog_.FitFont();
}

}  // namespace sv
