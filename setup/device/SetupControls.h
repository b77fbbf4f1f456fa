#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QWidget>
#include <functional>

#include "DeviceSetupPresenter.h"

namespace sv {

// No caption is shrunk below this size: smaller text cannot be read.
inline constexpr double kSmallestReadablePoints = 7;

// The largest font, from `font`'s size down to the smallest readable size, in which `text` laid
// out with `flags` fits `room`; the smallest readable size when none fits.
QFont FittingFont(QFont font, const QString& text, QSize room, int flags);

// A slot face's caption as it is drawn, in face coordinates.
struct FaceCaption {
  QFont font;
  QString text;         // with its line breaks when it is too long for the face in any size
  QRect room;           // centred in the face
  bool elided = false;  // the face shows only the beginning of the name
};

// The part of a slot face that a caption may use, inside its rounded plate.
inline const QRect kFaceCaptionArea(3, 3, 82, 48);

// Lays out a slot face's caption, whose designed room (checkwidth's size centred in the face)
// was made for narrower letters than the desktop's: the caption keeps `font`, and the designed
// width where the name takes no more lines there than the room was made for, else the width of
// the face; a name too long for the face in that font gets a smaller one, but never below the
// smallest readable size; a name too long even then is broken where it must and shows the lines
// that fit, the last ending in "…" when some of it is left over.
FaceCaption LayOutFaceCaption(QFont font, const QString& caption, QRect designed);

QImage ToQImage(const IconImage& icon);

// A drop-down list of program names, which may be as long as a hand-edited map makes them:
// the box elides a name that does not fit; the open list, which elides its entries in the
// middle, is no wider than half the screen and stays inside it.
class ProgramList final : public QComboBox {
 public:
  explicit ProgramList(QWidget* parent);
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Calls `framed` once, when the window manager's frame around the top-level `window` is first
// known after it is shown (never on a desktop that draws no frames).
void WhenFramed(QWidget& window, std::function<void()> framed);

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
  FaceCaption Caption() const;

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
