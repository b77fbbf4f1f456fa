/*
 * The Qt window of the shut-down dialog. Present sets each widget's geometry and text from a
 * ShutDownForm and then fits the font to them. Connect routes button clicks to the presenter.
 * ShowModal installs a filter on the native window, so that the first exposure reports the Shut
 * down button's screen rectangle to the presenter, which moves the cursor onto it. Connect must
 * run before the dialog is shown for clicks and cursor placement to reach the presenter.
 */
#include "ShutDownWindow.h"

#include <QEvent>
#include <QWindow>

#include "FitFont.h"

namespace sv {

namespace {
// Rect fields map in the order left, top, width, height.
QRect ToQRect(Rect r) { return {r.left, r.top, r.width, r.height}; }
}  // namespace

ShutDownWindow::ShutDownWindow(QIcon programIcon) : programIcon_(std::move(programIcon)) {
  // Fixed single border with a title and no buttons in it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  cmdShutDown_.setDefault(true);
  setTabOrder(&cmdCancel_, &cmdShutDown_);
  // Lays the window out from the design at once, before any presenter has been connected.
  Present(kShutDownForm);
}

void ShutDownWindow::Connect(ShutDownPresenter& presenter) {
  presenter_ = &presenter;
  connect(&cmdShutDown_, &QPushButton::clicked, this, [this] { presenter_->cmdShutDown_Click(); });
  connect(&cmdCancel_, &QPushButton::clicked, this, [this] { presenter_->cmdCancel_Click(); });
}

void ShutDownWindow::Present(const ShutDownForm& form) {
  setWindowTitle(QString::fromUtf8(form.title.data(), form.title.size()));
  setWindowIcon(programIcon_);
  setFixedSize(form.client.width, form.client.height);
  auto place = [](QWidget& widget, const DialogLabel& label) {
    widget.setGeometry(ToQRect(label.rect));
    // Both QLabel and QPushButton have a "text" property, so one lambda serves both kinds of
    // widget.
    widget.setProperty("text", QString::fromUtf8(label.text.data(), label.text.size()));
  };
  place(txtShutDown_, form.txtShutDown);
  place(cmdCancel_, form.cmdCancel);
  place(cmdShutDown_, form.cmdShutDown);
  // Runs after the geometry is set, because Fits compares text widths with the widgets' widths.
  FitFont(*this, {&txtShutDown_, &cmdCancel_, &cmdShutDown_});
}

void ShutDownWindow::SetTopMost(bool topMost) { setWindowFlag(Qt::WindowStaysOnTopHint, topMost); }

Size ShutDownWindow::FrameSize() {
  const QSize size = frameGeometry().size();
  return {size.width(), size.height()};
}

void ShutDownWindow::MoveTo(Point topLeft) { move(topLeft.x, topLeft.y); }

void ShutDownWindow::ShowModal() {
  // Reset on every showing, so each opening places the cursor again.
  cursorPlaced_ = false;
  cmdCancel_.setFocus();  // the first control in tab order
  // create() makes sure windowHandle() is not null before the filter is installed on it.
  create();
  windowHandle()->installEventFilter(this);
  exec();
}

void ShutDownWindow::Unload() {
  // done() is called directly because reject() has been made to do nothing.
  if (isVisible()) done(QDialog::Rejected);
}

void ShutDownWindow::BringToFront() {
  raise();
  activateWindow();
}

bool ShutDownWindow::eventFilter(QObject* watched, QEvent* event) {
  // The button's place on the screen is known once the window manager has put the window up.
  if (event->type() == QEvent::Expose && !cursorPlaced_ && windowHandle()->isExposed()) {
    cursorPlaced_ = true;
    // Maps the button's top-left corner to the screen and adds its size to get the screen
    // rectangle.
    const QRect button(cmdShutDown_.mapToGlobal(QPoint(0, 0)), cmdShutDown_.size());
    if (presenter_) {
      presenter_->PlaceCursor({button.left(), button.top(), button.width(), button.height()});
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace sv
