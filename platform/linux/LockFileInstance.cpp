#include "LockFileInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSysInfo>

namespace sv {

namespace {

constexpr int kAnswerTimeoutMs = 2000;

// The user's runtime directory, or their cache directory where the session has none (a
// directory in /tmp could be prepared by another user).
QString LockDirectory() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  return QDir::homePath() + "/.cache";
}

QString PathFor(std::string_view name, const char* suffix) {
  return LockDirectory() + "/" +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + suffix;
}

// The display session's name, as a file name can hold it.
QString DisplaySession() {
  QString display = qEnvironmentVariable("DISPLAY");
  if (display.isEmpty()) display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) return "no-display";
  return display.replace('/', '_');
}

// The lock lives in the home directory, not the runtime directory, so that two copies started
// with different runtime directories on one display still meet; the host and the display keep
// sessions on other displays or machines (a home shared over the network) apart.
QString LockPathFor(std::string_view name) {
  return QDir::homePath() + "/.cache/" +
         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + "." +
         QSysInfo::machineHostName() + "." + DisplaySession() + ".lock";
}

}  // namespace

Result<void> LockFileInstance::Claim(std::string_view name) {
  const QString path = LockPathFor(name);
  QDir().mkpath(QFileInfo(path).path());
  auto lock = std::make_unique<QLockFile>(path);
  // Never stale by age: a live holder keeps it; one left by a dead process is taken over.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    qint64 pid = 0;
    QString host, application;
    if (lock->error() == QLockFile::LockFailedError &&
        lock->getLockInfo(&pid, &host, &application)) {
      return Error{"already running (pid " + std::to_string(pid) + ")"};
    }
    return Error{"cannot create the lock file " + path.toStdString() +
                 (lock->error() == QLockFile::PermissionError ? ": Permission denied" : "")};
  }
  locks_.push_back(std::move(lock));
  return {};
}

std::optional<qint64> LockFileInstance::Holder(std::string_view name) {
  QLockFile lock(LockPathFor(name));
  lock.setStaleLockTime(0);
  // Taken, it is nobody's; it is given back as `lock` goes.
  if (lock.tryLock(0)) return std::nullopt;
  qint64 pid = 0;
  QString host, application;
  if (!lock.getLockInfo(&pid, &host, &application)) return std::nullopt;
  return pid;
}

void LockFileInstance::AnswerForwardRequests(std::string_view name,
                                             std::function<void()> comeForward) {
  const QString path = PathFor(name, ".socket");
  // The lock is ours, so a socket left there belongs to a holder that died.
  QLocalServer::removeServer(path);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(path)) return;
  QLocalServer* listening = server.get();
  QObject::connect(listening, &QLocalServer::newConnection, listening, [listening, comeForward] {
    while (QLocalSocket* request = listening->nextPendingConnection()) {
      // Whatever was sent, a connection is the request; the reply tells the asker it arrived.
      request->write("ok\n");
      request->flush();
      request->disconnectFromServer();
      QObject::connect(request, &QLocalSocket::disconnected, request, &QObject::deleteLater);
      comeForward();
    }
  });
  servers_.push_back(std::move(server));
}

bool LockFileInstance::AskHolderForward(std::string_view name) {
  QLocalSocket socket;
  socket.connectToServer(PathFor(name, ".socket"));
  if (!socket.waitForConnected(kAnswerTimeoutMs)) return false;
  socket.write("forward\n");
  socket.flush();
  return socket.waitForReadyRead(kAnswerTimeoutMs) && socket.readLine().startsWith("ok");
}

}  // namespace sv
