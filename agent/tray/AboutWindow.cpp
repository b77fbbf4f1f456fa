/*
 * The Qt dialog behind AboutView: it places the icon, labels and OK button from an AboutForm in
 * fixed pixel rectangles. The constructor presents the default form, so the window has its
 * designed layout before the presenter's first Present. Connect routes OK clicks to the presenter.
 * ShowModal runs the dialog's own loop until Unload ends it as accepted.
 */
#include "AboutWindow.h"

#include <QKeyEvent>

#include "FitFont.h"

namespace sv {

namespace {

QColor ToQColor(Colour c) { return QColor(c.red, c.green, c.blue); }

// Geometry, text, colour and visibility are all set each time, so a label hidden in one load shows
// again when the next form marks it visible.
void Show(QLabel& widget, const AboutLabel& label) {
  widget.setGeometry(label.rect.left, label.rect.top, label.rect.width, label.rect.height);
  widget.setText(QString::fromStdString(label.text));
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, ToQColor(label.colour));
  widget.setPalette(palette);
  widget.setVisible(label.visible);
}

}  // namespace

AboutWindow::AboutWindow(QIcon programIcon) : programIcon_(std::move(programIcon)) {
  // The customised frame keeps only the title bar, with no close, minimise or maximise buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  setAutoFillBackground(true);
  cmdOk_.setDefault(true);
  Present(AboutForm{});
}

void AboutWindow::Connect(AboutPresenter& presenter) {
  connect(&cmdOk_, &QPushButton::clicked, this, [&presenter] { presenter.cmdOk_Click(); });
}

void AboutWindow::Present(const AboutForm& form) {
  setWindowTitle(QString::fromStdString(form.title));
  setWindowIcon(programIcon_);
  // A fixed size, so the window cannot be resized.
  setFixedSize(form.client.width, form.client.height);
  // The labels are transparent, so the window's colour is every control's background.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(form.background));
  // The button takes the same background as the window.
  palette.setColor(QPalette::Button, ToQColor(form.background));
  setPalette(palette);

  picAppIcon_.setGeometry(form.picAppIcon.left, form.picAppIcon.top, form.picAppIcon.width,
                          form.picAppIcon.height);
  picAppIcon_.setPixmap(programIcon_.pixmap(form.picAppIcon.width, form.picAppIcon.height));
  Show(lblAppName_, form.lblAppName);
  Show(label1_, form.label1);
  Show(lblAppVersion_, form.lblAppVersion);
  Show(lblProgramVersionValue_, form.lblProgramVersionValue);
  Show(lblReceiverVersion_, form.lblReceiverVersion);
  Show(lblReceiverVersionValue_, form.lblReceiverVersionValue);
  Show(lblTotalMemory_, form.lblTotalMemory);
  Show(lblAvailableMemory_, form.lblAvailableMemory);
  const Rect ok = form.cmdOk.rect;
  cmdOk_.setGeometry(ok.left, ok.top, ok.width, ok.height);
  cmdOk_.setText(QString::fromStdString(form.cmdOk.text));
  // The memory figures vary by machine: their labels reach as far as the OK button.
  for (QLabel* memory : {&lblTotalMemory_, &lblAvailableMemory_}) {
    // The labels only ever widen: Total Memory at x 24, with OK's left edge at 192, goes from 121
    // to 168 wide.
    memory->resize(std::max(memory->width(), ok.left - memory->x()), memory->height());
  }
  // Called after every geometry and text has been set.
  FitFont(*this,
          {&lblAppName_, &label1_, &lblAppVersion_, &lblProgramVersionValue_, &lblReceiverVersion_,
           &lblReceiverVersionValue_, &lblTotalMemory_, &lblAvailableMemory_, &cmdOk_});
}

Size AboutWindow::FrameSize() {
  // The size includes the window frame; the presenter centres the window by it.
  const QSize size = frameGeometry().size();
  return {size.width(), size.height()};
}

void AboutWindow::MoveTo(Point topLeft) { move(topLeft.x, topLeft.y); }

void AboutWindow::ShowModal() {
  // OK gets focus before the modal loop starts, so Enter presses it.
  cmdOk_.setFocus();
  exec();
}

void AboutWindow::Unload() {
  // Only a visible dialog is ended, so a second Unload does nothing.
  if (isVisible()) done(QDialog::Accepted);
}

void AboutWindow::BringToFront() {
  raise();
  activateWindow();
}

void AboutWindow::keyPressEvent(QKeyEvent* event) {
  // The window has no Cancel button: Escape does nothing.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

}  // namespace sv
