#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "DeviceSetupPresenter.h"
#include "SetupControls.h"

namespace sv {

// The Qt window of frmSetup, laid out in the design's pixels; its presenter holds the state
// and the behaviour, the window shows it and passes the user's actions on.
class DeviceSetupWindow final : public QWidget, public DeviceSetupView {
 public:
  // `showEditor` shows the map editor modally over the window it is given.
  DeviceSetupWindow(SetupServices& services, std::function<void(QWidget&)> showEditor);

  DeviceSetupPresenter& presenter() { return presenter_; }
  // Form_Load, then the window shows; false when the setup tool must end instead.
  bool Load();

  void Present(const DeviceSetupForm& form) override;
  Size FrameSize() override;
  void MoveTo(Point topLeft) override;
  std::optional<std::string> BrowseForProgram(const std::string& startDirectory) override;
  void ShowEditor() override;
  void Unload() override { close(); }

  QComboBox& cboAppList(int slot) { return *slots_[Index(slot)].programs; }
  QLineEdit& label1(int slot) { return *slots_[Index(slot)].path; }
  PictureButton& Cmd_Browse(int slot) { return *slots_[Index(slot)].browse; }
  SlotFaceButton& Cmd_App(int slot) { return *slots_[Index(slot)].face; }
  SpeedTrack& track() { return *track_; }
  SpeedKnob& knob() { return *knob_; }
  PictureButton& cmd_edit() { return *open_; }
  PictureButton& CMDOK() { return *ok_; }
  PictureButton& Cmd_cancel() { return *cancel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct SlotControls {
    QComboBox* programs = nullptr;
    QLineEdit* path = nullptr;
    PictureButton* browse = nullptr;
    SlotFaceButton* face = nullptr;
  };
  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot); }
  void Caption(const QString& text, QRect room, QColor colour, bool twoLines = false);

  DeviceSetupPresenter presenter_;
  std::function<void(QWidget&)> showEditor_;
  std::array<SlotControls, kSlotCount> slots_;
  SpeedTrack* track_ = nullptr;
  SpeedKnob* knob_ = nullptr;
  PictureButton* open_ = nullptr;
  PictureButton* ok_ = nullptr;
  PictureButton* cancel_ = nullptr;
};

}  // namespace sv
