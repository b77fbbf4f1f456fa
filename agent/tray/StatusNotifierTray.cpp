/*
 * Puts the tray icon on the session bus. Show claims a bus name for the process, exports the item
 * and its menu, and registers the item with the StatusNotifierWatcher; Hide undoes this, and the
 * destructor calls Hide. A watcher that gets a new owner is registered with again while the icon
 * is shown. Both a watcher change and a newly registered host emit TraysChanged.
 */
#include "StatusNotifierTray.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace sv {

namespace {
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// Only Q_SCRIPTABLE members, marked so in the headers, are offered on the bus.
constexpr auto kExported = QDBusConnection::ExportScriptableContents;
}  // namespace

StatusNotifierTray::StatusNotifierTray(std::function<QMenu&()> menu,
                                       std::function<void(std::string_view)> notice)
    : bus_(QDBusConnection::sessionBus()),
      notice_(std::move(notice)),
      item_(QCoreApplication::applicationName(), QDBusObjectPath(kMenuPath)),
      menu_(std::move(menu)),
      watcher_(kWatcher, bus_, QDBusServiceWatcher::WatchForOwnerChange) {
  // Registers the custom D-Bus types before anything is exported, so that their properties can be
  // marshalled.
  RegisterStatusNotifierTypes();
  connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& newOwner) {
            OnWatcherOwnerChanged(newOwner);
          });
  // From any sender on the watcher's path and interface: each restarted watcher is a new owner.
  bus_.connect(QString(), kWatcherPath, kWatcher, QStringLiteral("StatusNotifierHostRegistered"),
               this, SLOT(OnHostRegistered()));
}

StatusNotifierTray::~StatusNotifierTray() { Hide(); }

Result<void> StatusNotifierTray::Show(const QIcon& icon, const QString& tip) {
  // Updated before the shown_ check, so calling Show again on a shown icon refreshes its picture
  // and tip.
  item_.SetIcon(icon);
  item_.SetToolTip(tip);
  item_.SetActive(true);
  if (shown_) return {};
  if (!bus_.isConnected()) {
    return Error{"no session bus: " + bus_.lastError().message().toStdString()};
  }
  // One name per process, as panels expect of an item that names itself by its bus name.
  serviceName_ =
      QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
  if (!bus_.registerService(serviceName_)) {
    return Error{"the bus name " + serviceName_.toStdString() +
                 " could not be had: " + bus_.lastError().message().toStdString()};
  }
  if (!bus_.registerObject(kItemPath, &item_, kExported) ||
      !bus_.registerObject(kMenuPath, &menu_, kExported)) {
    const std::string why = bus_.lastError().message().toStdString();
    // Undoes the partial registration. The item path is unregistered even when only the menu
    // failed.
    bus_.unregisterObject(kItemPath);
    bus_.unregisterService(serviceName_);
    return Error{"the tray icon could not be put on the session bus: " + why};
  }
  shown_ = true;
  RegisterWithWatcher();
  return {};
}

void StatusNotifierTray::SetIcon(const QIcon& icon) { item_.SetIcon(icon); }

void StatusNotifierTray::Hide() {
  if (!shown_) return;
  // Marked passive while it is still exported, so panels can receive the NewStatus("Passive")
  // signal.
  item_.SetActive(false);
  bus_.unregisterObject(kMenuPath);
  bus_.unregisterObject(kItemPath);
  bus_.unregisterService(serviceName_);
  // Cleared so that a later Show registers everything again.
  shown_ = false;
}

void StatusNotifierTray::OnWatcherOwnerChanged(const QString& newOwner) {
  // An empty new owner means the watcher has gone, so the item is registered again only when a
  // watcher appears.
  if (shown_ && !newOwner.isEmpty()) RegisterWithWatcher();
  emit TraysChanged();
}

void StatusNotifierTray::OnHostRegistered() { emit TraysChanged(); }

void StatusNotifierTray::RegisterWithWatcher() {
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher,
                                                     QStringLiteral("RegisterStatusNotifierItem"));
  call.setArguments({serviceName_});
  // Not waited for: a panel that is slow to answer must not hold up the agent.
  auto* reply = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    // deleteLater is used because the watcher that emitted finished is still on the stack.
    done->deleteLater();
    const QDBusPendingReply<> answer = *done;
    // Without a watcher there is nobody to register with yet: the next one to start is told.
    if (answer.isError() && answer.error().type() != QDBusError::ServiceUnknown && notice_) {
      notice_("the panel's StatusNotifierWatcher did not take the tray icon: " +
              answer.error().message().toStdString());
    }
  });
}

}  // namespace sv
