#include "LockFileInstance.h"

#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

namespace sv {

bool LockFileInstance::Claim(std::string_view name) {
  QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (directory.isEmpty()) directory = QDir::tempPath() + "/sonavista-" + QString::number(getuid());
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
