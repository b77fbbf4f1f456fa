#include "LockFileInstance.h"

#include <QDir>

namespace sv {

namespace {

// The user's runtime directory, or their cache directory where the session has none (a
// directory in /tmp could be prepared by another user).
QString LockDirectory() {
  QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  return QDir::homePath() + "/.cache";
}

}  // namespace

bool LockFileInstance::Claim(std::string_view name) {
  const QString directory = LockDirectory();
  QDir().mkpath(directory);
  auto lock = std::make_unique<QLockFile>(
      directory + "/" + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
      ".lock");
  // Never stale by age: a live holder keeps it; one left by a dead process is taken over.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return false;
  locks_.push_back(std::move(lock));
  return true;
}

}  // namespace sv
