#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "MediaPlayers.h"

namespace sv {

// The MPRIS players (bus names org.mpris.MediaPlayer2.*) on the session bus at
// DBUS_SESSION_BUS_ADDRESS, else at $XDG_RUNTIME_DIR/bus; a bus is never launched for the agent.
// Each call connects again when the bus was absent or has gone since, so that a bus that
// restarts is reached again. Calls are asynchronous, each bounded by a short time-out.
class MprisPlayers final : public QObject, public MediaPlayers {
  Q_OBJECT

 public:
  MprisPlayers();
  ~MprisPlayers() override;

  void ListPlayers(std::function<void(Result<std::vector<MediaPlayer>>)> answered) override;
  void Send(const std::string& busName, MediaCommand command,
            std::function<void(Result<void>)> answered) override;

 private:
  // The connection, connected again when it is not; else why there is none.
  Result<QDBusConnection> Bus();
  // Runs `answer` from the event loop, as a bus's answer would come.
  void AnswerLater(std::function<void()> answer);
  void Describe(QDBusConnection bus, const QStringList& busNames,
                std::function<void(Result<std::vector<MediaPlayer>>)> answered);

  QString connectionName_;
};

}  // namespace sv
