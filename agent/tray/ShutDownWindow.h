#pragma once

#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "ShutDownPresenter.h"

namespace sv {

// The Qt window of frmShutDown; its presenter holds the behaviour.
class ShutDownWindow final : public QDialog, public ShutDownView {
  Q_OBJECT

 public:
  explicit ShutDownWindow(QIcon programIcon);

  void Connect(ShutDownPresenter& presenter);

  void Present(const ShutDownForm& form) override;
  void SetTopMost(bool topMost) override;
  Size FrameSize() override;
  void MoveTo(Point topLeft) override;
  void ShowModal() override;
  void Unload() override;
  bool Loaded() const override { return isVisible(); }
  void BringToFront() override;

  QPushButton& cmdCancel() { return cmdCancel_; }
  QPushButton& cmdShutDown() { return cmdShutDown_; }
  QLabel& txtShutDown() { return txtShutDown_; }

 public slots:
  // Neither Escape nor the window manager's close closes it: only its buttons do.
  void reject() override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QIcon programIcon_;
  QLabel txtShutDown_{this};
  QPushButton cmdCancel_{this};
  QPushButton cmdShutDown_{this};
  ShutDownPresenter* presenter_ = nullptr;
  bool cursorPlaced_ = false;
};

}  // namespace sv
