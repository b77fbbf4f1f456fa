/*
 * Shrinks a dialog's font until each control's text fits the width it was designed with. The
 * search starts at the application font's pixel size and goes down one pixel at a time, stopping
 * at 8. Hidden or empty labels always fit. A button's text is measured without '&' and needs 8
 * more pixels.
 */
#include "FitFont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

namespace sv {

namespace {

constexpr int kSmallestPixels = 8;
constexpr int kButtonMargin = 8;  // the frame and padding of a push button

bool Fits(const QFont& font, const QWidget& control) {
  const QFontMetrics metrics(font);
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    return !label->isVisibleTo(label->parentWidget()) || label->text().isEmpty() ||
           metrics.horizontalAdvance(label->text()) <= label->width();
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
    QString text = button->text();
    text.remove('&');
    return metrics.horizontalAdvance(text) + kButtonMargin <= button->width();
  }
  return true;
}

}  // namespace

void FitFont(QWidget& dialog, const std::vector<const QWidget*>& controls) {
  QFont font = QApplication::font();
  int pixels = QFontMetrics(font).height();
  if (font.pixelSize() > 0) pixels = font.pixelSize();
  // A point size is converted with the dialog's DPI: 9 pt at 96 dpi gives qRound(12.0) = 12 px.
  if (font.pointSizeF() > 0) pixels = qRound(font.pointSizeF() * dialog.logicalDpiY() / 72.0);
  for (; pixels > kSmallestPixels; --pixels) {
    font.setPixelSize(pixels);
    bool all = true;
    for (const QWidget* control : controls) all = all && Fits(font, *control);
    if (all) break;
  }
  // If nothing fits, the loop ends at 8 and the dialog uses 8 pixels anyway.
  font.setPixelSize(pixels);
  dialog.setFont(font);
}

}  // namespace sv
