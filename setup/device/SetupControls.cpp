#include "SetupControls.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "SetupPictures.h"
#include "SlotFace.h"

namespace sv {

namespace {

constexpr int kSmallestPixels = 7;

double WindowX(QWidget& widget, QMouseEvent& event) {
  return widget.mapTo(widget.window(), event.position()).x();
}

MouseButton ToMouseButton(Qt::MouseButton button) {
  if (button == Qt::RightButton) return MouseButton::Right;
  if (button == Qt::MiddleButton) return MouseButton::Middle;
  return MouseButton::Left;
}

}  // namespace

QFont FittingFont(QFont font, const QString& text, QSize room, int flags) {
  int pixels = QFontMetrics(font).ascent() + QFontMetrics(font).descent();
  if (font.pixelSize() > 0) pixels = font.pixelSize();
  for (; pixels > kSmallestPixels; --pixels) {
    font.setPixelSize(pixels);
    const QRect needed = QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), room), flags, text);
    if (needed.width() <= room.width() && needed.height() <= room.height()) return font;
  }
  font.setPixelSize(kSmallestPixels);
  return font;
}

QImage ToQImage(const IconImage& icon) {
  return QImage(reinterpret_cast<const uchar*>(icon.argb.data()), icon.width, icon.height,
                icon.width * 4, QImage::Format_ARGB32)
      .copy();
}

PictureButton::PictureButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
  setText(caption);
  setCursor(Qt::PointingHandCursor);
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawButtonPlate(painter, rect(), isDown());
  const QRect room = rect().adjusted(2, 1, -2, -1).translated(isDown() ? 1 : 0, isDown() ? 1 : 0);
  painter.setFont(FittingFont(font(), text(), room.size(), Qt::AlignCenter));
  painter.setPen(QColor(20, 30, 45));
  painter.drawText(room, Qt::AlignCenter, text());
}

SlotFaceButton::SlotFaceButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
}

void SlotFaceButton::SetLook(const SlotFaceLook& look) {
  look_ = look;
  icon_ = look.icon ? ToQImage(*look.icon) : QImage();
  setText(QString::fromStdString(look.caption));
  update();
}

void SlotFaceButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool iconFace = look_.kind == FaceKind::Icon;
  DrawFacePlate(painter, rect(), iconFace, isDown());
  const int shift = isDown() ? 1 : 0;
  if (iconFace) {
    const Rect box = CentredIn(kFaceSize, kIconBoxSize);
    const QRect boxRect = QRect(box.left, box.top, box.width, box.height).translated(shift, shift);
    painter.fillRect(boxRect, kIconBoxGrey);
    painter.drawImage(boxRect, icon_);
    return;
  }
  const Rect caption = look_.captionRect;
  const QRect room =
      QRect(caption.left, caption.top, caption.width, caption.height).translated(shift, shift);
  const int flags = Qt::AlignCenter | Qt::TextWordWrap;
  painter.setFont(FittingFont(font(), text(), room.size(), flags));
  painter.setPen(kFaceCaptionBlue);
  painter.drawText(room, flags, text());
}

void SpeedTrack::SetBorder(bool border) {
  if (border_ == border) return;
  border_ = border;
  update();
}

void SpeedTrack::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawSpeedTrack(painter, rect(), border_);
}

void SpeedTrack::mousePressEvent(QMouseEvent* event) {
  if (presenter_)
    presenter_->Track_MouseDown(ToMouseButton(event->button()), WindowX(*this, *event));
}

void SpeedTrack::mouseReleaseEvent(QMouseEvent*) {
  if (presenter_) presenter_->Track_MouseUp();
}

void SpeedKnob::SetPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  update();
}

void SpeedKnob::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawSpeedKnob(painter, rect(), pressed_);
}

void SpeedKnob::mousePressEvent(QMouseEvent*) {
  if (presenter_) presenter_->Knob_MouseDown();
}

void SpeedKnob::mouseMoveEvent(QMouseEvent* event) {
  if (presenter_) {
    presenter_->Knob_MouseMove(event->buttons() == Qt::LeftButton, WindowX(*this, *event));
  }
}

void SpeedKnob::mouseReleaseEvent(QMouseEvent*) {
  if (presenter_) presenter_->Knob_MouseUp();
}

}  // namespace sv
