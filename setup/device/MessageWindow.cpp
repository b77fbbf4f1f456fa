#include "MessageWindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>

#include "SetupControls.h"

namespace sv {

namespace {

// The frame's icon, its buttons (window managers draw minimise and maximise buttons on dialogs
// too) and the space around the title.
constexpr int kTitleBarExtras = 140;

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

int MessageWindow::TitleWidth(std::string_view title) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(FromUtf8(title)) + kTitleBarExtras;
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
  // The layout centres the window itself; once the frame around it is known, the frame goes
  // in the centre instead.
  WhenFramed(dialog, [&dialog, layout] {
    const QSize frame = dialog.frameGeometry().size() - dialog.size();
    dialog.move(layout.topLeft.x - frame.width() / 2, layout.topLeft.y - frame.height() / 2);
  });
  dialog.exec();
}

}  // namespace sv
