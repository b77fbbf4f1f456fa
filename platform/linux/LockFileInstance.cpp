#include "LockFileInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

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

// The socket's address; nothing when the path is too long for one.
std::optional<sockaddr_un> SocketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

// Waits until `fd` can be read, up to the answer time-out; a signal does not cut the wait short.
bool ReadableInTime(int fd) {
  pollfd readable{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&readable, 1, kAnswerTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Why QLockFile could not make its file, which it does not say: the system's answer when a file
// beside it is made and written as the lock file would be.
std::string WhyNoFileCanBeWritten(const QString& lockPath) {
  const std::string probe = QFile::encodeName(lockPath).toStdString() + ".probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  const std::string lockInfo(64, '0');
  int failure = 0;
  errno = 0;
  if (write(fd, lockInfo.data(), lockInfo.size()) != static_cast<ssize_t>(lockInfo.size()) ||
      fsync(fd) != 0) {
    failure = errno != 0 ? errno : ENOSPC;
  }
  close(fd);
  unlink(probe.c_str());
  return failure != 0 ? std::strerror(failure) : "reason unknown";
}

}  // namespace

LockFileInstance::~LockFileInstance() {
  for (Listener& listener : listeners_) {
    listener.notifier.reset();
    close(listener.fd);
    unlink(listener.path.c_str());
  }
}

ClaimResult LockFileInstance::Claim(std::string_view name) {
  using Outcome = ClaimResult::Outcome;
  const QString path = LockPathFor(name);
  const std::string directory = QFile::encodeName(QFileInfo(path).path()).toStdString();
  std::error_code made;
  std::filesystem::create_directories(directory, made);
  if (made) {
    return {Outcome::kImpossible,
            "cannot make the directory " + directory + " for the lock file: " + made.message()};
  }
  auto lock = std::make_unique<QLockFile>(path);
  // Never stale by age: a live holder keeps it; one left by a dead process is taken over.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    qint64 pid = 0;
    QString host, application;
    if (lock->error() == QLockFile::LockFailedError &&
        lock->getLockInfo(&pid, &host, &application)) {
      return {Outcome::kHeldElsewhere, "already running (pid " + std::to_string(pid) + ")"};
    }
    const std::string why = lock->error() == QLockFile::LockFailedError
                                ? "it is there but names no process"
                                : WhyNoFileCanBeWritten(path);
    return {Outcome::kImpossible, "cannot create the lock file " + path.toStdString() + ": " + why};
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
  const std::string path = QFile::encodeName(PathFor(name, ".socket")).toStdString();
  const auto address = SocketAddress(path);
  if (!address) return;
  // The lock is ours, so a socket left there belongs to a holder that died.
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(fd, SOMAXCONN) != 0) {
    close(fd);
    unlink(path.c_str());
    return;
  }
  auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [fd, comeForward] {
    for (int request; (request = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      // Whatever was sent, a connection is the request; the reply tells the asker it arrived.
      send(request, "ok\n", 3, MSG_NOSIGNAL);
      close(request);
      comeForward();
    }
  });
  listeners_.push_back({fd, path, std::move(notifier)});
}

bool LockFileInstance::AskHolderForward(std::string_view name) {
  const auto address = SocketAddress(QFile::encodeName(PathFor(name, ".socket")).toStdString());
  if (!address) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answered = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
    // The holder may answer and close before it reads this: only its answer counts.
    send(fd, "forward\n", 8, MSG_NOSIGNAL);
    char reply[3] = {};
    answered = ReadableInTime(fd) && recv(fd, reply, sizeof reply, MSG_WAITALL) >= 2 &&
               std::memcmp(reply, "ok", 2) == 0;
  }
  close(fd);
  return answered;
}

}  // namespace sv
