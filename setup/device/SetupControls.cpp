/*
 * Holds the custom widgets and layout helpers of the setup window. FittingFont and
 * LayOutFaceCaption shrink fonts in half-point steps until a caption fits its room. ProgramList
 * elides the current name and keeps its open list on screen. WhenFramed runs a callback once, when
 * a window's frame first appears. The picture button, slot face, speed track and knob paint
 * themselves through the drawing functions in SetupPictures. The track and knob forward mouse
 * events to the presenter in window coordinates, but only after Connect has given them one.
 */
#include "SetupControls.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextLayout>
#include <algorithm>

#include "SetupPictures.h"
#include "SlotFace.h"

namespace sv {

namespace {

constexpr double kPointStep = 0.5;
// checkwidth's rooms are 12 design pixels high per line of caption (12, 26, 38).
constexpr int kDesignedLineHeight = 12;
// The same elide mode serves both the combo box text and the overflowing last line of a face
// caption.
constexpr Qt::TextElideMode kProgramElide = Qt::ElideRight;

// The text fits only if its bounding rect, laid out within the room with `flags`, fits both the
// room's width and its height.
bool Fits(const QFont& font, const QString& text, QSize room, int flags) {
  const QRect needed = QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), room), flags, text);
  return needed.width() <= room.width() && needed.height() <= room.height();
}

// `size` centred in a slot face, halves dropped, as checkwidth's rooms are.
QRect CentredInFace(QSize size) {
  const Rect centred = CentredIn(kFaceSize, {size.width(), size.height()});
  return {centred.left, centred.top, centred.width, centred.height};
}

// Counts lines by dividing the wrapped height by the line spacing: a height of 39 with a spacing
// of 13 gives 3. Empty text still counts as one line.
int LineCount(const QFontMetrics& metrics, const QString& text, int width) {
  const QRect needed =
      metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, text);
  return std::max(1, needed.height() / metrics.lineSpacing());
}

// Splits on single spaces only; an empty caption gives 0. A word wider than a line cannot wrap, so
// this measure decides which widths are usable.
int WidestWord(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    widest = std::max(widest, metrics.horizontalAdvance(word));
  }
  return widest;
}

struct Lines {
  QStringList lines;
  bool cut = false;  // text was left over
};

// The lines of `text` wrapped to `width` (at word boundaries, or anywhere in a word longer than
// the line) that `height` holds; the last one ends in "…" when text is left over.
Lines WrappedLines(const QFont& font, const QString& text, int width, int height) {
  const QFontMetrics metrics(font);
  // Even a height smaller than one line allows one line.
  const int room = std::max(1, height / metrics.lineSpacing());
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  Lines wrapped;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (static_cast<int>(wrapped.lines.size()) + 1 == room) {
      const QString rest = text.mid(line.textStart()).trimmed();
      wrapped.lines << metrics.elidedText(rest, kProgramElide, width);
      wrapped.cut = wrapped.lines.back() != rest;
      break;
    }
    // Trimming drops the space at which the line broke.
    wrapped.lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  // endLayout has to follow beginLayout even when the loop stops early.
  layout.endLayout();
  return wrapped;
}

// Parented to the window, so it is destroyed with the window even if no frame ever appears.
class FrameWatch final : public QObject {
 public:
  FrameWatch(QWidget& window, std::function<void()> framed)
      : QObject(&window), window_(window), framed_(std::move(framed)) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    const bool placed = type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show;
    // A frameGeometry that differs from geometry means the window manager's frame has arrived.
    if (placed && window_.isVisible() && window_.frameGeometry() != window_.geometry()) {
      // The watcher unhooks itself and schedules its own deletion before calling back. A Move
      // caused by the callback therefore cannot fire it twice, and deleteLater keeps `framed_`
      // alive while it runs.
      window_.removeEventFilter(this);
      deleteLater();
      framed_();
    }
    // Returns false so the window still receives every event.
    return false;
  }

 private:
  QWidget& window_;
  std::function<void()> framed_;
};

double WindowX(QWidget& widget, QMouseEvent& event) {
  // Mapping into the top-level window gives the track and the knob a shared origin for x.
  return widget.mapTo(widget.window(), event.position()).x();
}

MouseButton ToMouseButton(Qt::MouseButton button) {
  if (button == Qt::RightButton) return MouseButton::Right;
  if (button == Qt::MiddleButton) return MouseButton::Middle;
  // Any other button is reported as Left.
  return MouseButton::Left;
}

}  // namespace

QFont FittingFont(QFont font, const QString& text, QSize room, int flags) {
  // Tries 8, then 7.5 points for an 8-point font. The loop stops above 7, and 7 is then returned
  // untested, fitting or not.
  for (double points = font.pointSizeF(); points > kSmallestReadablePoints; points -= kPointStep) {
    font.setPointSizeF(points);
    if (Fits(font, text, room, flags)) return font;
  }
  font.setPointSizeF(kSmallestReadablePoints);
  return font;
}

FaceCaption LayOutFaceCaption(QFont font, const QString& caption, QRect designed) {
  const QRect area = kFaceCaptionArea;
  // A designed height of 12, 26 or 38 pixels gives 1, 2 or 3 lines.
  const int designedLines = std::max(1, designed.height() / kDesignedLineHeight);
  // Unlike FittingFont's loop, this one also tries the smallest readable size itself.
  for (double points = font.pointSizeF(); points >= kSmallestReadablePoints; points -= kPointStep) {
    font.setPointSizeF(points);
    const QFontMetrics metrics(font);
    // A word wider than the whole caption area would have to break mid-word, so this size is
    // skipped.
    if (WidestWord(metrics, caption) > area.width()) continue;
    int width = designed.width();
    // The designed width is kept unless a word overflows it or wrapping needs more lines than the
    // design allowed; then the whole area's width is used.
    if (WidestWord(metrics, caption) > width ||
        LineCount(metrics, caption, width) > designedLines) {
      width = area.width();
    }
    const int height = LineCount(metrics, caption, width) * metrics.lineSpacing();
    if (height > area.height()) continue;
    // The room is at least as tall as the designed one, so a shorter caption is centred as the
    // design centred it.
    return {font, caption, CentredInFace({width, std::max(designed.height(), height)}), false};
  }
  font.setPointSizeF(kSmallestReadablePoints);
  // Nothing fit even at the smallest size: the caption now breaks anywhere within the area and is
  // elided where it runs out.
  const Lines wrapped = WrappedLines(font, caption, area.width(), area.height());
  const int height = static_cast<int>(wrapped.lines.size()) * QFontMetrics(font).lineSpacing();
  return {font, wrapped.lines.join('\n'), CentredInFace({area.width(), height}), wrapped.cut};
}

QImage ToQImage(const IconImage& icon) {
  // The QImage constructor only wraps `icon.argb` without owning it; copy() gives the image its
  // own pixels. Each row is width × 4 bytes of ARGB32.
  QImage image = QImage(reinterpret_cast<const uchar*>(icon.argb.data()), icon.width, icon.height,
                        icon.width * 4, QImage::Format_ARGB32)
                     .copy();
  // With the icon's pixel ratio, a high-DPI icon is drawn at its logical size.
  image.setDevicePixelRatio(icon.pixelRatio);
  return image;
}

ProgramList::ProgramList(QWidget* parent) : QComboBox(parent) {}

void ProgramList::showPopup() {
  QComboBox::showPopup();
  QWidget* popup = view()->window();
  const QRect screen = this->screen()->availableGeometry();
  QRect list = popup->geometry();
  // The open list is no wider than the box or half the screen, whichever is larger: on a
  // 1920-pixel screen with a 254-pixel box, at most 960.
  list.setWidth(std::min(list.width(), std::max(width(), screen.width() / 2)));
  list.setHeight(std::min(list.height(), screen.height()));
  list.moveLeft(mapToGlobal(QPoint(0, 0)).x());
  // QRect's right() is left + width − 1, hence the +1 when keeping the list's right edge on the
  // screen.
  list.moveLeft(std::clamp(list.left(), screen.left(), screen.right() + 1 - list.width()));
  list.moveTop(std::clamp(list.top(), screen.top(), screen.bottom() + 1 - list.height()));
  popup->setGeometry(list);
}

void ProgramList::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect text =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // The frame is drawn first from the unelided option; only the label is drawn with the name
  // elided to the edit field's width.
  option.currentText = fontMetrics().elidedText(option.currentText, kProgramElide, text.width());
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void WhenFramed(QWidget& window, std::function<void()> framed) {
  // Needs no owner here: the watcher is parented to the window and deletes itself once it has
  // fired.
  new FrameWatch(window, std::move(framed));
}

PictureButton::PictureButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
  setText(caption);
  setCursor(Qt::PointingHandCursor);
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawButtonPlate(painter, rect(), isDown());
  // The caption's room is inset from the plate and shifted one pixel down and right while pressed,
  // so the caption moves with the pressed picture.
  const QRect room = rect().adjusted(2, 1, -2, -1).translated(isDown() ? 1 : 0, isDown() ? 1 : 0);
  // A caption's "&" marks its keyboard shortcut (Alt with the next letter), underlined.
  const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
  painter.setFont(FittingFont(font(), text(), room.size(), flags));
  painter.setPen(QColor(20, 30, 45));
  painter.drawText(room, flags, text());
}

SlotFaceButton::SlotFaceButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
}

void SlotFaceButton::SetLook(const SlotFaceLook& look) {
  look_ = look;
  icon_ = look.icon ? ToQImage(*look.icon) : QImage();
  setText(QString::fromStdString(look.caption));
  setShortcut({});  // a program's name may hold "&": it marks no shortcut here
  // Only a text face whose caption was cut gets a tooltip, and the tooltip shows the full name.
  const bool elided = look.kind == FaceKind::Text && Caption().elided;
  setToolTip(elided ? text() : QString());
  update();
}

FaceCaption SlotFaceButton::Caption() const {
  // The caption is laid out afresh on each call, from the button's current font and text.
  const Rect designed = look_.captionRect;
  return LayOutFaceCaption(font(), text(),
                           QRect(designed.left, designed.top, designed.width, designed.height));
}

void SlotFaceButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool iconFace = look_.kind == FaceKind::Icon;
  DrawFacePlate(painter, rect(), iconFace, isDown());
  const int shift = isDown() ? 1 : 0;
  if (iconFace) {
    const Rect box = CentredIn(kFaceSize, kIconBoxSize);
    const QRect boxRect = QRect(box.left, box.top, box.width, box.height).translated(shift, shift);
    // The grey fill shows through wherever the icon is transparent.
    painter.fillRect(boxRect, kIconBoxGrey);
    painter.drawImage(boxRect, icon_);
    return;
  }
  const FaceCaption caption = Caption();
  painter.setFont(caption.font);
  painter.setPen(kFaceCaptionBlue);
  painter.drawText(caption.room.translated(shift, shift), Qt::AlignCenter | Qt::TextWordWrap,
                   caption.text);
}

void SpeedTrack::SetBorder(bool border) {
  // Unchanged state causes no repaint.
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
    // Reports a drag only when the left button is the one button held.
    presenter_->Knob_MouseMove(event->buttons() == Qt::LeftButton, WindowX(*this, *event));
  }
}

void SpeedKnob::mouseReleaseEvent(QMouseEvent*) {
  if (presenter_) presenter_->Knob_MouseUp();
}

}  // namespace sv
