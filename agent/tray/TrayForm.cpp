#include "TrayForm.h"

#include <QApplication>
#include <QCursor>
#include <iostream>

namespace sv {

namespace {
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

TrayForm::TrayForm(Platform& platform)
    : programIcon_(":/icons/program.svg"),
      connectedIcon_(":/icons/receiver-connected.svg"),
      notConnectedIcon_(":/icons/receiver-not-connected.svg"),
      shutDownWindow_(programIcon_),
      aboutWindow_(programIcon_),
      presenter_(platform, *this, shutDownWindow_, aboutWindow_,
                 [](std::string_view line) { std::cerr << "sonavista: " << line << '\n'; }) {
  // The agent has no main window: closing a dialog or a message box must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(programIcon_);

  menu_.setTitle(ToQString(kTrayMenu.caption));
  for (int index = 0; index < static_cast<int>(kTrayMenu.items.size()); ++index) {
    const std::string_view caption = kTrayMenu.items[index];
    QAction* item = caption == "-" ? menu_.addSeparator() : menu_.addAction(ToQString(caption));
    item->setData(index);
  }

  shutDownWindow_.Connect(presenter_.shutDown());
  aboutWindow_.Connect(presenter_.about());
  connect(&icon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) presenter_.DoubleClick();
            if (reason == QSystemTrayIcon::Context) presenter_.TrayRightClick();
          });
}

void TrayForm::Attach(Agent& agent) { presenter_.Attach(agent); }

const QIcon& TrayForm::Picture(TrayPicture picture) const {
  switch (picture) {
    case TrayPicture::ReceiverConnected:
      return connectedIcon_;
    case TrayPicture::ReceiverNotConnected:
      return notConnectedIcon_;
    case TrayPicture::Program:
      break;
  }
  return programIcon_;
}

bool TrayForm::AddIcon(TrayPicture picture, std::string_view tip) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  icon_.setIcon(Picture(picture));
  icon_.setToolTip(ToQString(tip));
  icon_.show();
  return true;
}

void TrayForm::ShowPicture(TrayPicture picture) { icon_.setIcon(Picture(picture)); }

void TrayForm::RemoveIcon() { icon_.hide(); }

void TrayForm::SetMenuColour(Colour colour) {
  menu_.setStyleSheet(QString("QMenu { background-color: rgb(%1, %2, %3); }")
                          .arg(colour.red)
                          .arg(colour.green)
                          .arg(colour.blue));
}

std::optional<int> TrayForm::PopUpMenu() {
  QAction* chosen = menu_.exec(QCursor::pos());
  if (!chosen) return std::nullopt;
  return chosen->data().toInt();
}

void TrayForm::PostClose() {
  QMetaObject::invokeMethod(
      this, [this] { presenter_.Form_Unload(); }, Qt::QueuedConnection);
}

void TrayForm::UnloadTrayForm() {
  icon_.hide();
  QCoreApplication::exit(0);
}

}  // namespace sv
