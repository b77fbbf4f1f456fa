/*
 * Finds MPRIS media players on the session bus and sends them commands, asynchronously through
 * Qt's event loop. Each instance owns a privately named bus connection, which Bus() makes again
 * when it has been lost. ListPlayers asks the bus daemon for all names and keeps the MPRIS ones,
 * sorted. Describe then fetches each player's root properties in parallel and answers once all of
 * them have replied, dropping players whose reply failed. Send calls the Player method that the
 * command names. Failures found before a call goes out are answered through AnswerLater, so the
 * callbacks are not run inside the request call.
 */
#include "MprisPlayers.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

namespace sv {

namespace {

const QString kMprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The bus daemon answers at once; a player answers within milliseconds unless it hangs, and a
// press must not wait long for one that does before its key stroke goes instead.
constexpr int kBusTimeoutMs = 500;
constexpr int kDescribeTimeoutMs = 300;
constexpr int kCommandTimeoutMs = 1000;

Error DBusError(const QString& what, const QDBusError& error) {
  return Error{(what + ": " + error.name() + ": " + error.message()).toStdString()};
}

// What libdbus would connect to, without its launching of a new bus.
std::optional<QString> SessionBusAddress() {
  // The environment's address wins; the runtime directory's bus socket is used only if the file
  // exists, and with neither there is no address, so no new bus is started.
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo::exists(runtime + "/bus")) {
    return "unix:path=" + runtime + "/bus";
  }
  return std::nullopt;
}

// Shared by all reply handlers of one Describe call: `players` and `described` are indexed by
// position in the sorted names, and `waiting` counts the replies still due.
struct Listing {
  std::vector<MediaPlayer> players;  // bus name order
  std::vector<bool> described;
  std::size_t waiting = 0;
  std::function<void(Result<std::vector<MediaPlayer>>)> answered;
};

}  // namespace

MprisPlayers::MprisPlayers() {
  // The static counter gives each instance its own connection name, such as "sonavista-mpris-1"
  // and then "-2", so that one instance's destructor, which disconnects by name, cannot close
  // another's connection.
  static std::atomic<int> instances{0};
  connectionName_ = QStringLiteral("sonavista-mpris-%1").arg(++instances);
}

MprisPlayers::~MprisPlayers() { QDBusConnection::disconnectFromBus(connectionName_); }

Result<QDBusConnection> MprisPlayers::Bus() {
  // Looks up the connection already registered under this instance's name, if there is one.
  QDBusConnection bus(connectionName_);
  if (bus.isConnected()) return bus;
  // A connection whose bus has gone stays registered under its name, disconnected.
  QDBusConnection::disconnectFromBus(connectionName_);
  const auto address = SessionBusAddress();
  if (!address) {
    return Error{
        "no session bus: DBUS_SESSION_BUS_ADDRESS is not set and XDG_RUNTIME_DIR has no "
        "bus"};
  }
  bus = QDBusConnection::connectToBus(*address, connectionName_);
  if (!bus.isConnected()) {
    Error error = DBusError("no session bus at " + *address, bus.lastError());
    // A failed connection also stays registered under the name; removing it lets the next Bus()
    // call try afresh.
    QDBusConnection::disconnectFromBus(connectionName_);
    return error;
  }
  return bus;
}

void MprisPlayers::AnswerLater(std::function<void()> answer) {
  QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection);
}

void MprisPlayers::ListPlayers(std::function<void(Result<std::vector<MediaPlayer>>)> answered) {
  auto bus = Bus();
  if (!bus) {
    AnswerLater([answered, error = bus.error()] { answered(error); });
    return;
  }
  auto call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "ListNames");
  auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, kBusTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, watcher, connection = *bus, answered = std::move(answered)] {
            watcher->deleteLater();
            QDBusPendingReply<QStringList> reply = *watcher;
            if (reply.isError()) return answered(DBusError("ListNames", reply.error()));
            QStringList players;
            for (const QString& name : reply.value()) {
              if (name.startsWith(kMprisPrefix)) players.push_back(name);
            }
            // Sorting fixes the order of the answer: the players come back in bus-name order,
            // whatever order the daemon listed them in.
            players.sort();
            Describe(connection, players, answered);
          });
}

void MprisPlayers::Describe(QDBusConnection bus, const QStringList& busNames,
                            std::function<void(Result<std::vector<MediaPlayer>>)> answered) {
  // No players means no calls to wait for, so the empty list is answered at once.
  if (busNames.isEmpty()) return answered(std::vector<MediaPlayer>{});
  auto listing = std::make_shared<Listing>();
  const auto count = static_cast<std::size_t>(busNames.size());
  listing->players.resize(count);
  listing->described.resize(count, false);
  // Set to the full count before any call is sent, so no reply can bring it to zero early.
  listing->waiting = count;
  listing->answered = std::move(answered);
  for (std::size_t i = 0; i < listing->players.size(); ++i) {
    const QString& busName = busNames[static_cast<qsizetype>(i)];
    listing->players[i].busName = busName.toStdString();
    auto call = QDBusMessage::createMethodCall(busName, kMprisPath,
                                               "org.freedesktop.DBus.Properties", "GetAll");
    call << kRootInterface;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kDescribeTimeoutMs), this);
    // Each handler holds the shared listing, which lives until the last handler is done, and its
    // own index `i`.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, listing, i] {
      watcher->deleteLater();
      QDBusPendingReply<QVariantMap> reply = *watcher;
      if (!reply.isError()) {
        const QVariantMap properties = reply.value();
        MediaPlayer& player = listing->players[i];
        player.identity = properties.value("Identity").toString().toStdString();
        player.desktopEntry = properties.value("DesktopEntry").toString().toStdString();
        listing->described[i] = true;
      }
      // Only the last reply gets past here. Example: three players, of which two answer and one
      // times out, take `waiting` from 3 to 2 to 1 to 0, and the answer holds the two that
      // answered, in bus-name order.
      if (--listing->waiting > 0) return;
      std::vector<MediaPlayer> described;
      for (std::size_t k = 0; k < listing->players.size(); ++k) {
        if (listing->described[k]) described.push_back(std::move(listing->players[k]));
      }
      listing->answered(std::move(described));
    });
  }
}

void MprisPlayers::Send(const std::string& busName, MediaCommand command,
                        std::function<void(Result<void>)> answered) {
  const std::string_view name = MediaCommandName(command);
  const QString method = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  auto bus = Bus();
  if (!bus) {
    AnswerLater([answered, error = bus.error()] { answered(error); });
    return;
  }
  auto call = QDBusMessage::createMethodCall(QString::fromStdString(busName), kMprisPath,
                                             kPlayerInterface, method);
  auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, kCommandTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [watcher, answered = std::move(answered)] {
            watcher->deleteLater();
            if (watcher->isError()) {
              const QDBusError error = watcher->error();
              // Unlike DBusError, the message carries no method name, only the bus error's name
              // and text.
              return answered(Error{(error.name() + ": " + error.message()).toStdString()});
            }
            answered({});
          });
}

}  // namespace sv
