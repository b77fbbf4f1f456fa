/*
 * Draws the setup window's pictures with QPainter at design pixel sizes. It covers a graded
 * background with five titled rounded frames and the Slow and Fast labels, the plates of buttons
 * and slot faces, and the speed track with its knob. Each drawing function sets pen, brush, font
 * or antialiasing on the painter it is given and leaves them set, so whatever the caller draws
 * next inherits them. The plates share the Gradient helper, which fills a rounded rectangle top to
 * bottom and outlines it with whatever pen the caller has already chosen.
 */
#include "SetupPictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <array>

namespace sv {

namespace {

const QColor kFrameLine(138, 160, 184);
const QColor kFrameTitle(31, 59, 99);
const QColor kButtonEdge(110, 128, 150);

// A titled frame. Its title is drawn centred on the frame's top edge, straddling the line.
struct Frame {
  const char* title;
  QRect rect;
};

// QRect(QPoint, QPoint) counts both corners as inside, so Application 1 is 490 pixels wide (13 to
// 502) and 101 tall (22 to 122).
const std::array<Frame, 5> kFrames = {{
    {"Application 1", QRect(QPoint(13, 22), QPoint(502, 122))},
    {"Application 2", QRect(QPoint(13, 132), QPoint(502, 231))},
    {"Application 3", QRect(QPoint(13, 241), QPoint(502, 340))},
    {"Mouse Movement", QRect(QPoint(13, 376), QPoint(243, 445))},
    {"Command Editor", QRect(QPoint(272, 376), QPoint(502, 445))},
}};

// The tick marks' places on the track, under the knob's tip at each speed.
constexpr std::array<int, 10> kTicks = {7, 17, 28, 38, 49, 59, 70, 80, 91, 101};

// Fills `rect` with a vertical gradient from `top` at its top edge to `bottom` at its bottom edge.
// The rounded outline is stroked with the painter's current pen, so callers must set the edge
// colour first.
void Gradient(QPainter& painter, const QRectF& rect, QColor top, QColor bottom, qreal radius) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  painter.setBrush(gradient);
  painter.drawRoundedRect(rect, radius, radius);
}

}  // namespace

void DrawSetupBackground(QPainter& painter, QRect client) {
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(client.topLeft(), client.bottomLeft());
  sky.setColorAt(0, QColor(236, 241, 246));
  sky.setColorAt(1, QColor(214, 223, 233));
  painter.fillRect(client, sky);

  QFont titleFont = painter.font();
  titleFont.setBold(true);
  for (const auto& frame : kFrames) {
    painter.setPen(QPen(kFrameLine, 1));
    painter.setBrush(QColor(255, 255, 255, 90));
    // Inset by half a pixel so that the one-pixel antialiased line covers whole pixels instead of
    // smearing over two. The translucent white brush lets the sky gradient show through.
    painter.drawRoundedRect(QRectF(frame.rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setFont(titleFont);
    const QFontMetrics metrics(titleFont);
    // The title box starts 10 pixels in from the frame's left and is centred vertically on the
    // frame's top edge. For example, with a 16-pixel font height on Application 1 it spans y 14 to
    // 29. Its width is the text's advance plus 8, which leaves 4 pixels either side of the centred
    // text.
    const QRect title(frame.rect.left() + 10, frame.rect.top() - metrics.height() / 2,
                      metrics.horizontalAdvance(frame.title) + 8, metrics.height());
    // The opaque fill hides the frame line where it runs behind the title.
    painter.fillRect(title, QColor(230, 236, 242));
    painter.setPen(kFrameTitle);
    painter.drawText(title, Qt::AlignCenter, frame.title);
  }
  painter.setPen(kFrameTitle);
  QFont plain = titleFont;
  plain.setBold(false);
  painter.setFont(plain);
  // Slow is right-aligned to end at x 69, and Fast starts at x 188, so the two labels bracket the
  // speed track.
  painter.drawText(QRect(20, 400, 50, 20), Qt::AlignRight | Qt::AlignVCenter, "Slow");
  painter.drawText(QRect(188, 400, 50, 20), Qt::AlignLeft | Qt::AlignVCenter, "Fast");
}

void DrawButtonPlate(QPainter& painter, QRect rect, bool pressed) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kButtonEdge, 1));
  const QRectF plate = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
  if (pressed) {
    Gradient(painter, plate, QColor(176, 192, 210), QColor(228, 234, 241), 5);
  } else {
    Gradient(painter, plate, QColor(253, 254, 255), QColor(198, 211, 225), 5);
  }
}

void DrawFacePlate(QPainter& painter, QRect rect, bool iconFace, bool pressed) {
  painter.setRenderHint(QPainter::Antialiasing);
  // A darker edge marks the pressed state on both kinds of face.
  painter.setPen(QPen(pressed ? QColor(90, 90, 90) : QColor(150, 150, 150), 1));
  const QRectF plate = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
  if (iconFace) {
    // The icon face is flat. Pressing only darkens the grey by darker(115).
    painter.setBrush(pressed ? kIconBoxGrey.darker(115) : kIconBoxGrey);
    painter.drawRoundedRect(plate, 6, 6);
  } else if (pressed) {
    Gradient(painter, plate, QColor(170, 170, 170), QColor(225, 225, 225), 6);
  } else {
    Gradient(painter, plate, QColor(246, 246, 246), QColor(186, 186, 186), 6);
  }
}

void DrawSpeedTrack(QPainter& painter, QRect rect, bool border) {
  // Antialiasing is off so the one-pixel groove and tick lines stay crisp on integer coordinates.
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (border) {
    painter.setPen(QPen(kButtonEdge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  }
  // The groove sits 11 pixels below the top. A dark line with a white line under it gives an
  // etched look from x+4 to x+104.
  const int groove = rect.top() + 11;
  painter.setPen(QPen(QColor(120, 132, 148), 1));
  painter.drawLine(rect.left() + 4, groove, rect.left() + 104, groove);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawLine(rect.left() + 4, groove + 1, rect.left() + 104, groove + 1);
  for (std::size_t i = 0; i < kTicks.size(); ++i) {
    // Index 4 is speed 5, whose place is kKnobDesignLeft, so its tick is drawn red.
    painter.setPen(QPen(i == 4 ? QColor(220, 30, 30) : QColor(40, 52, 70), 1));
    const int x = rect.left() + kTicks[i];
    // Each tick runs from 24 to 31 pixels below the track's top, offset from its left by the
    // kTicks value.
    painter.drawLine(x, rect.top() + 24, x, rect.top() + 31);
  }
}

void DrawSpeedKnob(QPainter& painter, QRect rect, bool pressed) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath pointer;
  // The pointer is a rectangle from one pixel below the top down to 14 pixels, then two sides
  // meeting at the bottom centre. That tip is what stands over a tick.
  pointer.moveTo(box.left(), box.top() + 1);
  pointer.lineTo(box.right(), box.top() + 1);
  pointer.lineTo(box.right(), box.top() + 14);
  pointer.lineTo(box.center().x(), box.bottom());
  pointer.lineTo(box.left(), box.top() + 14);
  pointer.closeSubpath();
  // The gradient runs left to right. Unpressed, the light colour is on the left; pressed, the
  // light colour moves to the right.
  QLinearGradient gradient(box.topLeft(), box.topRight());
  gradient.setColorAt(0, pressed ? QColor(40, 80, 150) : QColor(98, 140, 205));
  gradient.setColorAt(1, pressed ? QColor(80, 120, 190) : QColor(44, 82, 150));
  painter.setPen(QPen(QColor(20, 40, 80), 1));
  painter.setBrush(gradient);
  painter.drawPath(pointer);
}

}  // namespace sv
