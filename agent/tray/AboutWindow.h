/*
 * Declares the Qt dialog behind frmAbout, which is also the AboutView its presenter drives.
 * Connect stores the presenter, and Present fills the dialog from an AboutForm. The DialogView
 * calls size, place, show, close and raise the window. Every label and the OK button is a member
 * widget whose parent is the dialog itself, and accessors hand some of them out.
 */
#pragma once

#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "AboutPresenter.h"

namespace sv {

// The Qt window of frmAbout; its presenter computes what it shows.
class AboutWindow final : public QDialog, public AboutView {
  Q_OBJECT

 public:
  explicit AboutWindow(QIcon programIcon);

  void Connect(AboutPresenter& presenter);

  void Present(const AboutForm& form) override;
  Size FrameSize() override;
  void MoveTo(Point topLeft) override;
  void ShowModal() override;
  void Unload() override;
  // A window that has been made but is hidden counts as not loaded.
  bool Loaded() const override { return isVisible(); }
  void BringToFront() override;

  QLabel& lblReceiverVersion() { return lblReceiverVersion_; }
  QLabel& lblReceiverVersionValue() { return lblReceiverVersionValue_; }
  QLabel& lblTotalMemory() { return lblTotalMemory_; }
  QLabel& lblAvailableMemory() { return lblAvailableMemory_; }
  QPushButton& cmdOk() { return cmdOk_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QIcon programIcon_;
  // These child widgets are members, so they are destroyed before the QDialog base. Each one
  // leaves its parent as it goes, so the parent never deletes them a second time.
  QLabel picAppIcon_{this};
  QLabel lblAppName_{this};
  QLabel label1_{this};
  QLabel lblAppVersion_{this};
  QLabel lblProgramVersionValue_{this};
  QLabel lblReceiverVersion_{this};
  QLabel lblReceiverVersionValue_{this};
  QLabel lblTotalMemory_{this};
  QLabel lblAvailableMemory_{this};
  QPushButton cmdOk_{this};
};

}  // namespace sv
