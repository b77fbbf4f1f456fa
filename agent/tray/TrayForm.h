#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "AboutWindow.h"
#include "DeferredDialog.h"
#include "Platform.h"
#include "ShutDownWindow.h"
#include "StatusNotifierTray.h"
#include "TrayPresenter.h"

namespace sv {

class Agent;

// The hidden tray form frmSystray in Qt: the notification-area icon with its menu, and the
// agent's two dialogs. Made before the agent, which takes presenter() as its tray icon and its
// windows; then attached to it. Needs a QApplication; ends its event loop on Exit.
//
// The icon goes where the desktop's tray is when it is added: to a panel that shows
// StatusNotifierItems (our own item on the session bus, which the panel draws, with the menu
// exported for the panel to show) when one runs, else into the X11 notification area (XEmbed)
// through QSystemTrayIcon, where the form pops its menu up itself on a right click. An icon
// that waits for a tray takes the first of the two to appear; once placed it stays with its
// kind, and each follows its panel through restarts.
//
// Only the icon is made at start-up: the menu is made when it is first popped up or read by a
// panel, and each dialog when it first opens (or when asked for below).
class TrayForm final : public QObject, public TrayView {
  Q_OBJECT

 public:
  explicit TrayForm(Platform& platform);

  void Attach(Agent& agent);
  // Whether the icon is in a system tray (known once the agent has loaded the form).
  bool Available() const { return presenter_.IconAdded(); }

  TrayPresenter& presenter() { return presenter_; }
  // The windows and the menu, made now if they were not yet.
  ShutDownWindow& shutDownWindow() { return shutDownWindow_.window(); }
  AboutWindow& aboutWindow() { return aboutWindow_.window(); }
  QMenu& menu();
  QSystemTrayIcon& trayIcon() { return icon_; }
  StatusNotifierTray& notifierTray() { return notifier_; }
  bool MenuMade() const { return menu_ != nullptr; }
  bool ShutDownWindowMade() const { return shutDownWindow_.Made(); }
  bool AboutWindowMade() const { return aboutWindow_.Made(); }
  const QIcon& Picture(TrayPicture picture) const;

  // Qt looks for an XEmbed tray only when the icon is shown, and follows it from then on (a panel
  // that restarts gets the icon again); before that, a look now and then finds a tray that comes.
  // A StatusNotifierWatcher that comes is seen at once, on the bus.
  static constexpr std::chrono::milliseconds kTrayLookInterval{2000};

  std::optional<TrayKind> AddIcon(TrayPicture picture, std::string_view tip) override;
  void WatchForTray(std::function<void()> appeared) override;
  void ShowPicture(TrayPicture picture) override;
  void RemoveIcon() override;
  void SetMenuColour(Colour colour) override;
  std::optional<int> PopUpMenu() override;
  void PostClose() override;
  void UnloadTrayForm() override;

 private:
  // Runs `action` from the event loop, after the current event's handlers have returned.
  void Later(std::function<void()> action);
  void TrayMayHaveAppeared(bool xembedLook);
  void Notice(std::string_view line);
  void ApplyMenuColour();

  QIcon programIcon_;
  QIcon connectedIcon_;
  QIcon notConnectedIcon_;
  Platform& platform_;
  QSystemTrayIcon icon_;
  QTimer trayLook_;
  std::function<void()> trayAppeared_;
  std::unique_ptr<QMenu> menu_;
  std::optional<Colour> menuColour_;
  StatusNotifierTray notifier_;
  DeferredShutDownWindow<ShutDownWindow> shutDownWindow_;
  DeferredAboutWindow<AboutWindow> aboutWindow_;
  TrayPresenter presenter_;
};

}  // namespace sv
