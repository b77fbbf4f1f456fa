#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QObject>
#include <functional>
#include <string_view>

#include "DBusMenu.h"
#include "Result.h"
#include "StatusNotifierItem.h"

namespace sv {

// The tray icon in a panel that shows StatusNotifierItems: the item and its menu on the session
// bus under a name of their own, registered with the panel's StatusNotifierWatcher. Panels start
// after the programs of a session and restart: the item registers with every watcher that
// appears, and says when one comes or goes, so that an icon still waiting for a tray can come.
class StatusNotifierTray final : public QObject {
  Q_OBJECT

 public:
  static constexpr char kItemPath[] = "/StatusNotifierItem";
  static constexpr char kMenuPath[] = "/MenuBar";

  // `menu` gives the menu to export, made when a panel first reads it; `notice` takes the line the
  // user reads when the watcher refuses the item.
  StatusNotifierTray(std::function<QMenu&()> menu, std::function<void(std::string_view)> notice);
  ~StatusNotifierTray() override;

  // Puts the item on the bus with this picture and tool tip, and registers it with the watcher
  // if one runs (else with the next that starts). Fails when the bus or the name cannot be had.
  Result<void> Show(const QIcon& icon, const QString& tip);
  void SetIcon(const QIcon& icon);
  // Takes the item off the bus: the watcher drops it from the panel.
  void Hide();
  bool Shown() const { return shown_; }
  // The bus name the item is registered under while shown.
  const QString& ServiceName() const { return serviceName_; }

  StatusNotifierItem& item() { return item_; }
  DBusMenu& menu() { return menu_; }

 signals:
  // A StatusNotifierWatcher started or ended, or a panel registered its host with it.
  void TraysChanged();

 private slots:
  void OnHostRegistered();

 private:
  void OnWatcherOwnerChanged(const QString& newOwner);
  void RegisterWithWatcher();

  QDBusConnection bus_;
  std::function<void(std::string_view)> notice_;
  StatusNotifierItem item_;
  DBusMenu menu_;
  QDBusServiceWatcher watcher_;
  QString serviceName_;
  bool shown_ = false;
};

}  // namespace sv
