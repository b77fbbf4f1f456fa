/*
 * Implements the Qt tray view that the presenter drives. It places the icon either as a
 * StatusNotifierItem on the session bus or as a QSystemTrayIcon in an XEmbed area, makes the menu
 * and both dialogs only when first needed, and turns clicks from either kind of icon into
 * presenter calls. Every click is queued through Later, so the presenter runs from the event loop
 * after the signal that brought the click has returned. While no tray is there, a timer and the
 * notifier's TraysChanged signal both lead to TrayMayHaveAppeared, which fires the presenter's
 * waiting callback once. presenter_ is constructed last, from references to the deferred windows
 * built before it.
 */
#include "TrayForm.h"

#include <QApplication>
#include <QCursor>
#include <iostream>
#include <utility>

namespace sv {

namespace {
// The string is built from a pointer and a size because a string_view need not end in a null
// character.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

TrayForm::TrayForm(Platform& platform)
    : programIcon_(":/icons/program.svg"),
      connectedIcon_(":/icons/receiver-connected.svg"),
      notConnectedIcon_(":/icons/receiver-not-connected.svg"),
      platform_(platform),
      notifier_([this]() -> QMenu& { return menu(); },
                [this](std::string_view line) { Notice(line); }),
      shutDownWindow_([this] {
        // This runs only when the window is first asked for. By then presenter_, which is
        // constructed after this member, exists.
        auto window = std::make_unique<ShutDownWindow>(programIcon_);
        window->Connect(presenter_.shutDown());
        return window;
      }),
      aboutWindow_([this] {
        auto window = std::make_unique<AboutWindow>(programIcon_);
        window->Connect(presenter_.about());
        return window;
      }),
      presenter_(platform, *this, shutDownWindow_, aboutWindow_,
                 [this](std::string_view line) { Notice(line); }) {
  // The agent has no main window: closing a dialog or a message box must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(programIcon_);

  // Clicks are handled once the event that brought them is done with: a panel's D-Bus call
  // is answered at once, not when the dialog or menu that the click opens has closed.
  connect(&icon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // Each reason is tested on its own, and any other reason does nothing.
            Later([this, reason] {
              if (reason == QSystemTrayIcon::Trigger) presenter_.Activate();
              if (reason == QSystemTrayIcon::DoubleClick) presenter_.DoubleClick();
              if (reason == QSystemTrayIcon::Context) presenter_.TrayRightClick();
            });
          });
  // A StatusNotifierItem's Activate goes to the presenter's single-click path, and its ContextMenu
  // goes to the right-click path.
  notifier_.item().OnActivate([this] { Later([this] { presenter_.Activate(); }); });
  notifier_.item().OnContextMenu([this] { Later([this] { presenter_.TrayRightClick(); }); });
  notifier_.menu().OnClicked([this](QAction* item) {
    // The action's data holds its index in kTrayMenu, set when the menu was made. It is read now,
    // when the click arrives, and carried into the queued call as a plain int.
    Later([this, index = item->data().toInt()] { presenter_.mFile_Click(index); });
  });

  trayLook_.setInterval(kTrayLookInterval);
  // The timer pass also accepts an XEmbed area. The bus-signal pass accepts only a
  // StatusNotifierItem tray, since an XEmbed area does not show up on the bus.
  connect(&trayLook_, &QTimer::timeout, this, [this] { TrayMayHaveAppeared(true); });
  connect(&notifier_, &StatusNotifierTray::TraysChanged, this,
          [this] { TrayMayHaveAppeared(false); });
}

void TrayForm::TrayMayHaveAppeared(bool xembedLook) {
  // An empty callback means nothing is waiting, so a late timeout or bus signal after the icon is
  // placed is ignored.
  if (!trayAppeared_) return;
  const bool appeared = platform_.desktop->Tray() == TrayKind::StatusNotifierItem ||
                        (xembedLook && QSystemTrayIcon::isSystemTrayAvailable());
  if (!appeared) return;
  trayLook_.stop();
  // exchange empties trayAppeared_ before the callback runs. The callback can then call
  // WatchForTray again, as AddIconOrWaitForTray does when the icon still cannot be added, without
  // overwriting the function that is running.
  std::exchange(trayAppeared_, {})();
}

QMenu& TrayForm::menu() {
  if (menu_) return *menu_;
  menu_ = std::make_unique<QMenu>();
  menu_->setTitle(ToQString(kTrayMenu.caption));
  // Each action's data is its index, separators included, so a chosen action maps straight onto
  // mFile_Click. For example, "Exit Sonavista" carries 4, which is kExit.
  for (int index = 0; index < static_cast<int>(kTrayMenu.items.size()); ++index) {
    const std::string_view caption = kTrayMenu.items[index];
    QAction* item = caption == "-" ? menu_->addSeparator() : menu_->addAction(ToQString(caption));
    item->setData(index);
  }
  ApplyMenuColour();
  return *menu_;
}

void TrayForm::Notice(std::string_view line) { std::cerr << "sonavista: " << line << '\n'; }

void TrayForm::Later(std::function<void()> action) {
  // Qt::QueuedConnection posts the functor to this object's thread, where it runs on a later pass
  // of the event loop.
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

std::optional<TrayKind> TrayForm::AddIcon(TrayPicture picture, std::string_view tip) {
  // The StatusNotifierItem tray is tried first. If Show fails, the reason is printed and the
  // XEmbed attempt follows.
  if (platform_.desktop->Tray() == TrayKind::StatusNotifierItem) {
    auto shown = notifier_.Show(Picture(picture), ToQString(tip));
    if (shown) return TrayKind::StatusNotifierItem;
    Notice("the panel's StatusNotifierItem tray cannot be used, " + shown.error().message +
           "; the icon goes to an X11 notification area if there is one");
  }
  // Qt chose the kind of its own icon when the form made it; an agent that starts without a
  // StatusNotifierItem tray has it in XEmbed for the run.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return std::nullopt;
  icon_.setIcon(Picture(picture));
  icon_.setToolTip(ToQString(tip));
  icon_.show();
  return TrayKind::XEmbed;
}

void TrayForm::WatchForTray(std::function<void()> appeared) {
  trayAppeared_ = std::move(appeared);
  if (trayAppeared_) {
    // An empty function stops the timer, which is how Form_Unload ends the search.
    trayLook_.start();
  } else {
    trayLook_.stop();
  }
}

void TrayForm::ShowPicture(TrayPicture picture) {
  if (notifier_.Shown()) {
    // Only the icon in use is given the new picture.
    notifier_.SetIcon(Picture(picture));
  } else {
    icon_.setIcon(Picture(picture));
  }
}

void TrayForm::RemoveIcon() {
  // Both icons are hidden whichever kind is in use.
  icon_.hide();
  notifier_.Hide();
}

void TrayForm::SetMenuColour(Colour colour) {
  menuColour_ = colour;
  // Before the menu exists the colour is only stored; menu() applies it when it builds the menu.
  if (menu_) ApplyMenuColour();
}

// A style sheet makes the menu's own style: it is set when the menu is made, not before.
void TrayForm::ApplyMenuColour() {
  if (!menuColour_) return;
  // For example, kMenuColour {253, 234, 225} gives "QMenu { background-color: rgb(253, 234, 225);
  // }".
  menu_->setStyleSheet(QString("QMenu { background-color: rgb(%1, %2, %3); }")
                           .arg(menuColour_->red)
                           .arg(menuColour_->green)
                           .arg(menuColour_->blue));
}

std::optional<int> TrayForm::PopUpMenu() {
  // exec blocks in a nested event loop until the menu closes. A dismissed menu returns null, which
  // becomes nothing.
  QAction* chosen = menu().exec(QCursor::pos());
  if (!chosen) return std::nullopt;
  return chosen->data().toInt();
}

void TrayForm::PostClose() {
  // Form_Unload is deferred so that it does not run inside the menu click that asked for it.
  Later([this] { presenter_.Form_Unload(); });
}

void TrayForm::UnloadTrayForm() {
  RemoveIcon();
  // exit(0) makes the event loop return 0 once control gets back to it; it does not leave this
  // function at once.
  QCoreApplication::exit(0);
}

}  // namespace sv
