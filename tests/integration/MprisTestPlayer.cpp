// A media player for the tests: an MPRIS player on the session bus with nothing to play and no
// window, which says each command it gets.
//
// Usage: sv_mpris_player NAME IDENTITY DESKTOP_ENTRY [--refuse]
// Takes the bus name org.mpris.MediaPlayer2.NAME, prints "ready" once it has it, then one line
// per call of the player interface ("PlayPause"), also for calls it refuses: with --refuse it
// answers every one with an error, as a player that cannot be controlled does.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QStringList>
#include <cstdio>

namespace {

void Say(const QString& line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

class RootInterface : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(bool CanQuit READ No)
  Q_PROPERTY(bool CanRaise READ No)
  Q_PROPERTY(bool HasTrackList READ No)
  Q_PROPERTY(QStringList SupportedUriSchemes READ None)
  Q_PROPERTY(QStringList SupportedMimeTypes READ None)

 public:
  RootInterface(QObject* object, QString identity, QString desktopEntry)
      : QDBusAbstractAdaptor(object),
        identity_(std::move(identity)),
        desktopEntry_(std::move(desktopEntry)) {}

  QString Identity() const { return identity_; }
  QString DesktopEntry() const { return desktopEntry_; }
  bool No() const { return false; }
  QStringList None() const { return {}; }

 public slots:
  void Raise() {}
  void Quit() {}

 private:
  QString identity_;
  QString desktopEntry_;
};

// The object the bus calls: the call's context (for an error answer) is set on it, not on its
// interfaces.
class PlayerObject : public QObject, public QDBusContext {
  Q_OBJECT
};

class PlayerInterface : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(bool CanControl READ Yes)
  Q_PROPERTY(bool CanPlay READ Yes)
  Q_PROPERTY(bool CanPause READ Yes)
  Q_PROPERTY(bool CanGoNext READ Yes)
  Q_PROPERTY(bool CanGoPrevious READ Yes)

 public:
  PlayerInterface(PlayerObject* object, bool refuse)
      : QDBusAbstractAdaptor(object), object_(object), refuse_(refuse) {}

  QString PlaybackStatus() const { return status_; }
  bool Yes() const { return true; }

 public slots:
  void PlayPause() {
    if (Take("PlayPause")) status_ = status_ == "Playing" ? "Paused" : "Playing";
  }
  void Play() {
    if (Take("Play")) status_ = "Playing";
  }
  void Pause() {
    if (Take("Pause")) status_ = "Paused";
  }
  void Stop() {
    if (Take("Stop")) status_ = "Stopped";
  }
  void Next() { Take("Next"); }
  void Previous() { Take("Previous"); }

 private:
  bool Take(const QString& command) {
    Say(command);
    if (refuse_) {
      object_->sendErrorReply(QDBusError::NotSupported, "this player takes no commands");
    }
    return !refuse_;
  }

  PlayerObject* object_;
  bool refuse_;
  QString status_ = "Stopped";
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: sv_mpris_player NAME IDENTITY DESKTOP_ENTRY [--refuse]\n");
    return 2;
  }
  PlayerObject player;
  new RootInterface(&player, args[2], args[3]);
  new PlayerInterface(&player, args.contains("--refuse"));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject("/org/mpris/MediaPlayer2", &player) ||
      !bus.registerService("org.mpris.MediaPlayer2." + args[1])) {
    std::fprintf(stderr, "sv_mpris_player: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  Say("ready");
  return app.exec();
}

#include "MprisTestPlayer.moc"
