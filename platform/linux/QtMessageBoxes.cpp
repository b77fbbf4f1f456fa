/*
 * Shows a modal Qt warning box; exec runs a nested event loop and returns once the user closes it.
 */
#include "QtMessageBoxes.h"

#include <QMessageBox>

namespace sv {

void QtMessageBoxes::ShowWarning(std::string_view caption, std::string_view text) {
  QMessageBox box(QMessageBox::Warning,
                  QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok);
  box.exec();
}

}  // namespace sv
