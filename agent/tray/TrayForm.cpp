#include "TrayForm.h"

#include <QApplication>
#include <QCursor>
#include <iostream>
#include <utility>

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
      trayKind_(platform.desktop->Tray()),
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
  // Clicks are handled once the event that brought them is done with: a panel's D-Bus call
  // is answered at once, not when the dialog or menu that the click opens has closed.
  connect(&icon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            Later([this, reason] {
              if (reason == QSystemTrayIcon::Trigger) presenter_.Activate();
              if (reason == QSystemTrayIcon::DoubleClick) presenter_.DoubleClick();
              if (reason == QSystemTrayIcon::Context) presenter_.TrayRightClick();
            });
          });
  if (trayKind_ == TrayKind::StatusNotifierItem) {
    icon_.setContextMenu(&menu_);
    connect(&menu_, &QMenu::triggered, this, [this](QAction* item) {
      if (menuPoppedUp_) return;  // chosen in the menu PopUpMenu shows, which answers with it
      Later([this, index = item->data().toInt()] { presenter_.mFile_Click(index); });
    });
  }

  trayLook_.setInterval(kTrayLookInterval);
  connect(&trayLook_, &QTimer::timeout, this, [this] {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    trayLook_.stop();
    if (auto appeared = std::exchange(trayAppeared_, {})) appeared();
  });
}

void TrayForm::Later(std::function<void()> action) {
  QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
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

void TrayForm::WatchForTray(std::function<void()> appeared) {
  trayAppeared_ = std::move(appeared);
  if (trayAppeared_) {
    trayLook_.start();
  } else {
    trayLook_.stop();
  }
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
  menuPoppedUp_ = true;
  QAction* chosen = menu_.exec(QCursor::pos());
  menuPoppedUp_ = false;
  if (!chosen) return std::nullopt;
  return chosen->data().toInt();
}

void TrayForm::PostClose() {
  Later([this] { presenter_.Form_Unload(); });
}

void TrayForm::UnloadTrayForm() {
  icon_.hide();
  QCoreApplication::exit(0);
}

}  // namespace sv
