/*
 * Declares the Win32 view of the About dialog, giving each control of the form an id and passing
 * each AboutView call to one Win32Dialog.
 */
#pragma once

#include "AboutPresenter.h"
#include "Win32Dialog.h"

namespace sv {

// The Win32 window of frmAbout; its presenter holds the contents.
class Win32AboutWindow final : public AboutView {
 public:
  // The ids start at 100 and count up in this order, so inserting a control shifts every id after
  // it.
  enum Control {
    kPicAppIcon = 100,
    kLblAppName,
    kLabel1,
    kLblAppVersion,
    kLblProgramVersionValue,
    kLblReceiverVersion,
    kLblReceiverVersionValue,
    kLblTotalMemory,
    kLblAvailableMemory,
    kCmdOk,
  };

  explicit Win32AboutWindow(HICON programIcon);

  void Connect(AboutPresenter& presenter);

  void Present(const AboutForm& form) override;
  Size FrameSize() override { return dialog_.FrameSize(); }
  void MoveTo(Point topLeft) override { dialog_.MoveTo(topLeft); }
  void ShowModal() override { dialog_.ShowModal(kCmdOk); }
  void Unload() override { dialog_.End(); }
  bool Loaded() const override { return dialog_.Shown(); }
  void BringToFront() override { dialog_.BringToFront(); }

  Win32Dialog& dialog() { return dialog_; }

 private:
  // The icon is kept because each Present call draws it into the picture control again.
  HICON programIcon_;
  Win32Dialog dialog_;
};

}  // namespace sv
