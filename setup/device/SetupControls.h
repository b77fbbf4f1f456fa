#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QWidget>
#include <functional>

#include "DeviceSetupPresenter.h"

namespace sv {

// The largest font, from `font`'s size down, in which `text` laid out with `flags` fits `room`.
QFont FittingFont(QFont font, const QString& text, QSize room, int flags);

QImage ToQImage(const IconImage& icon);

// A picture button with its caption on it: shows its pressed picture while a mouse button is
// held on it.
class PictureButton final : public QAbstractButton {
 public:
  PictureButton(const QString& caption, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A slot face (Cmd_App): the icon face with the program's icon in its icon box, or the text
// face with its caption.
class SlotFaceButton final : public QAbstractButton {
 public:
  explicit SlotFaceButton(QWidget* parent);

  void SetLook(const SlotFaceLook& look);
  const SlotFaceLook& look() const { return look_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SlotFaceLook look_;
  QImage icon_;
};

// The speed track and its knob; mouse events go to the presenter in window coordinates.
class SpeedTrack final : public QWidget {
 public:
  explicit SpeedTrack(QWidget* parent) : QWidget(parent) {}
  void Connect(DeviceSetupPresenter& presenter) { presenter_ = &presenter; }
  void SetBorder(bool border);
  bool border() const { return border_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  DeviceSetupPresenter* presenter_ = nullptr;
  bool border_ = false;
};

class SpeedKnob final : public QWidget {
 public:
  explicit SpeedKnob(QWidget* parent) : QWidget(parent) {}
  void Connect(DeviceSetupPresenter& presenter) { presenter_ = &presenter; }
  void SetPressed(bool pressed);
  bool pressed() const { return pressed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  DeviceSetupPresenter* presenter_ = nullptr;
  bool pressed_ = false;
};

}  // namespace sv
