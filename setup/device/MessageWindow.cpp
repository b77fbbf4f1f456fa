#include "MessageWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>

namespace sv {

namespace {

QFont MessageFont() { return QFont("MS Sans Serif", 8); }

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Size MessageWindow::LabelSize(std::string_view text) {
  QLabel label(FromUtf8(text));
  label.setFont(MessageFont());
  const QSize size = label.sizeHint();
  return {size.width(), size.height()};
}

void MessageWindow::ShowModal(std::string_view title, std::string_view text,
                              const MessageLayout& layout) {
  QDialog dialog(QApplication::activeWindow());
  // Fixed single border with a title and no window menu.
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::MSWindowsFixedSizeDialogHint);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setWindowTitle(FromUtf8(title));
  dialog.setWindowIcon(QApplication::windowIcon());
  dialog.setFont(MessageFont());
  dialog.setFixedSize(layout.window.width, layout.window.height);

  QLabel label(FromUtf8(text), &dialog);
  label.setObjectName("lblMessage");
  label.setGeometry(layout.label.left, layout.label.top, layout.label.width, layout.label.height);
  QPushButton ok("Ok", &dialog);
  ok.setObjectName("cmdOk");
  ok.setGeometry(layout.button.left, layout.button.top, layout.button.width, layout.button.height);
  QPalette palette = ok.palette();
  palette.setColor(QPalette::Button, QToolTip::palette().color(QPalette::ToolTipBase));
  ok.setPalette(palette);
  ok.setDefault(true);
  QObject::connect(&ok, &QPushButton::clicked, &dialog, &QDialog::accept);

  dialog.move(layout.topLeft.x, layout.topLeft.y);
  dialog.exec();
}

}  // namespace sv
