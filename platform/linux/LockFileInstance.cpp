#include "LockFileInstance.h"

#include <QDir>
#include <QLocalSocket>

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

}  // namespace

bool LockFileInstance::Claim(std::string_view name) {
  QDir().mkpath(LockDirectory());
  auto lock = std::make_unique<QLockFile>(PathFor(name, ".lock"));
  // Never stale by age: a live holder keeps it; one left by a dead process is taken over.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return false;
  locks_.push_back(std::move(lock));
  return true;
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
