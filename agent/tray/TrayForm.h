#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include "AboutWindow.h"
#include "Platform.h"
#include "ShutDownWindow.h"
#include "TrayPresenter.h"

namespace sv {

class Agent;

// The hidden tray form frmSystray in Qt: the notification-area icon with its menu, and the
// agent's two dialogs. Made before the agent, which takes presenter() as its tray icon and its
// windows; then attached to it. Needs a QApplication; ends its event loop on Exit.
class TrayForm final : public QObject, public TrayView {
  Q_OBJECT

 public:
  explicit TrayForm(Platform& platform);

  void Attach(Agent& agent);
  // Whether the icon is in a system tray (known once the agent has loaded the form).
  bool Available() const { return presenter_.IconAdded(); }

  TrayPresenter& presenter() { return presenter_; }
  ShutDownWindow& shutDownWindow() { return shutDownWindow_; }
  AboutWindow& aboutWindow() { return aboutWindow_; }
  QSystemTrayIcon& trayIcon() { return icon_; }
  QMenu& menu() { return menu_; }
  const QIcon& Picture(TrayPicture picture) const;

  bool AddIcon(TrayPicture picture, std::string_view tip) override;
  void ShowPicture(TrayPicture picture) override;
  void RemoveIcon() override;
  void SetMenuColour(Colour colour) override;
  std::optional<int> PopUpMenu() override;
  void PostClose() override;
  void UnloadTrayForm() override;

 private:
  QIcon programIcon_;
  QIcon connectedIcon_;
  QIcon notConnectedIcon_;
  QSystemTrayIcon icon_;
  QMenu menu_;
  ShutDownWindow shutDownWindow_;
  AboutWindow aboutWindow_;
  TrayPresenter presenter_;
};

}  // namespace sv
