/*
 * Puts the shut-down form on a Win32Dialog and hands each ShutDownView call straight to that
 * dialog.
 */
#pragma once

#include "ShutDownPresenter.h"
#include "Win32Dialog.h"

namespace sv {

// The Win32 window of frmShutDown; its presenter holds the behaviour.
class Win32ShutDownWindow final : public ShutDownView {
 public:
  // The ids count up from 100, so kCmdCancel is 101 and kCmdShutDown is 102; Present and Connect
  // both use them to reach the same controls.
  enum Control { kTxtShutDown = 100, kCmdCancel, kCmdShutDown };

  explicit Win32ShutDownWindow(HICON programIcon);

  void Connect(ShutDownPresenter& presenter);

  void Present(const ShutDownForm& form) override;
  void SetTopMost(bool topMost) override { dialog_.SetTopMost(topMost); }
  Size FrameSize() override { return dialog_.FrameSize(); }
  void MoveTo(Point topLeft) override { dialog_.MoveTo(topLeft); }
  void ShowModal() override { dialog_.ShowModal(kCmdCancel); }
  void Unload() override { dialog_.End(); }
  bool Loaded() const override { return dialog_.Shown(); }
  void BringToFront() override { dialog_.BringToFront(); }

  Win32Dialog& dialog() { return dialog_; }

 private:
  Win32Dialog dialog_;
};

}  // namespace sv
