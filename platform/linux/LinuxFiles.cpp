#include "LinuxFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "InotifyWatch.h"
#include "Wildcard.h"

namespace sv {

namespace {

Error SystemError(std::string_view what, std::string_view path) {
  return Error{std::string(what) + " " + std::string(path) + ": " + std::strerror(errno)};
}

// The path of the first directory entry matching `path`, whose last component may hold
// wildcards; nothing when none matches.
std::optional<std::string> FirstMatch(std::string_view path) {
  if (path.empty() || path.back() == '/') return std::nullopt;
  auto slash = path.rfind('/');
  std::string directory =
      slash == std::string_view::npos ? "." : std::string(path.substr(0, slash));
  if (slash == 0) directory = "/";
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!HasWildcard(name)) {
    struct stat info {};
    if (lstat(std::string(path).c_str(), &info) != 0) return std::nullopt;
    return std::string(path);
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return std::nullopt;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (WildcardMatch(name, entryName)) {
      return directory + (directory == "/" ? "" : "/") + std::string(entryName);
    }
  }
  return std::nullopt;
}

// Closes the descriptor it holds.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

struct OpenFile {
  Descriptor descriptor;
  std::size_t size;
};

Error TooLarge(std::string_view path, std::size_t sizeLimit) {
  return Error{std::string(path) + " is larger than " + std::to_string(sizeLimit) + " bytes"};
}

// Opens a regular file for reading. The open does not wait (a FIFO without a writer would block
// an ordinary one) nor take a terminal as the controlling one; then what was opened is checked,
// not the path, which may have changed in between.
Result<OpenFile> OpenRegularFile(std::string_view path, std::size_t sizeLimit) {
  std::string name(path);
  Descriptor descriptor(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (descriptor.get() < 0) return SystemError("cannot open", path);
  struct stat info {};
  if (fstat(descriptor.get(), &info) != 0) return SystemError("cannot examine", path);
  if (!S_ISREG(info.st_mode)) return Error{name + " is not a regular file"};
  auto size = static_cast<std::size_t>(info.st_size);
  if (size > sizeLimit) return TooLarge(path, sizeLimit);
  return OpenFile{std::move(descriptor), size};
}

constexpr int kLinkHops = 40;  // as the kernel allows when it follows a path

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save of `path` writes: the path itself, or the file a symbolic link (or a chain of
// them) names, which need not exist yet. A save through a link must change what the link's
// readers see, not turn the link into a file of its own.
Result<std::string> SaveTarget(std::string_view path) {
  std::string target(path);
  for (int hop = 0; hop < kLinkHops; ++hop) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    std::string named(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4095) + 1, '\0');
    const ssize_t n = readlink(target.c_str(), named.data(), named.size());
    if (n < 0) return SystemError("cannot follow the link", target);
    named.resize(static_cast<std::size_t>(n));
    target = !named.empty() && named.front() == '/' ? named : DirectoryOf(target) + "/" + named;
  }
  errno = ELOOP;
  return SystemError("cannot follow the link", path);
}

// Whether the user may write the existing file: as the system decides for this process, and for
// the administrator, whom the system lets write any file, as the file's mode says, so that a
// file made read-only stays so for every user.
Result<void> CheckUserMayWrite(const std::string& target, const struct stat& info) {
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return SystemError("cannot write", target);
  }
  if (geteuid() == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return Error{"cannot write " + target + ": the file is read-only (mode " + mode + ")"};
  }
  return {};
}

// Writes all of `content` to the descriptor; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// A temporary file beside the target is written and flushed, then renamed over it: the target
// has its old content or the new one, never a part.
Result<void> ReplaceInOneStep(const std::string& target, std::string_view content, mode_t mode) {
  std::string temporary = target + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return SystemError("cannot create a file beside", target);
  auto fail = [&](std::string_view what) {
    auto error = SystemError(what, target);
    close(fd);
    unlink(temporary.c_str());
    return error;
  };
  if (!WriteAll(fd, content)) return fail("cannot write");
  fchmod(fd, mode);
  if (fsync(fd) != 0) return fail("cannot flush");
  if (close(fd) != 0) {
    auto error = SystemError("cannot close", target);
    unlink(temporary.c_str());
    return error;
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    auto error = SystemError("cannot replace", target);
    unlink(temporary.c_str());
    return error;
  }
  return {};
}

// Overwrites the regular file from its start and cuts it to the new length. Not one step: when
// the new content cannot be written whole, what the file held is put back, into the blocks it
// had.
Result<void> RewriteInPlace(const std::string& target, std::string_view content) {
  Descriptor file(open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return SystemError("cannot write", target);
  struct stat info {};
  if (fstat(file.get(), &info) != 0) return SystemError("cannot examine", target);
  if (!S_ISREG(info.st_mode)) return Error{target + " is not a regular file"};
  std::string old(static_cast<std::size_t>(info.st_size), '\0');
  if (pread(file.get(), old.data(), old.size(), 0) != static_cast<ssize_t>(old.size())) {
    return SystemError("cannot read", target);
  }
  auto fail = [&](std::string_view what) {
    auto error = SystemError(what, target);
    if (pwrite(file.get(), old.data(), old.size(), 0) == static_cast<ssize_t>(old.size())) {
      static_cast<void>(ftruncate(file.get(), static_cast<off_t>(old.size())));
    }
    return error;
  };
  if (!WriteAll(file.get(), content)) return fail("cannot write");
  if (ftruncate(file.get(), static_cast<off_t>(content.size())) != 0) return fail("cannot write");
  if (fsync(file.get()) != 0) return fail("cannot flush");
  return {};
}

}  // namespace

bool LinuxFiles::EntryExists(std::string_view path) const { return FirstMatch(path).has_value(); }

std::optional<FileTime> LinuxFiles::LastWriteTime(std::string_view path) const {
  auto match = FirstMatch(path);
  struct stat info {};
  if (!match || stat(match->c_str(), &info) != 0) return std::nullopt;
  // Nanoseconds since the epoch, so that two writes within one second still differ.
  auto stamp = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000u +
               static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
  return FileTime{static_cast<std::uint32_t>(stamp >> 32), static_cast<std::uint32_t>(stamp)};
}

Result<std::string> LinuxFiles::ReadAll(std::string_view path, std::size_t sizeLimit) const {
  auto file = OpenRegularFile(path, sizeLimit);
  if (!file) return file.error();
  // One byte more than the file had when opened, so that a file that grew is seen.
  std::string content(std::min(file->size, sizeLimit) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    ssize_t n = read(file->descriptor.get(), content.data() + filled, content.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("cannot read", path);
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
    if (filled == content.size()) {
      if (filled > sizeLimit) return TooLarge(path, sizeLimit);
      content.resize(std::min(sizeLimit + 1, 2 * content.size()));
    }
  }
  content.resize(filled);
  return content;
}

Result<void> LinuxFiles::CheckReadable(std::string_view path, std::size_t sizeLimit) const {
  auto file = OpenRegularFile(path, sizeLimit);
  if (!file) return file.error();
  return {};
}

Result<void> LinuxFiles::CheckExecutable(std::string_view path) const {
  const std::string name(path);
  struct stat info;
  if (stat(name.c_str(), &info) != 0) return SystemError("cannot find", path);
  if (!S_ISREG(info.st_mode)) return Error{name + " is not a regular file"};
  if (access(name.c_str(), X_OK) != 0) return Error{name + " is not executable"};
  return {};
}

Result<void> LinuxFiles::WriteReplacing(std::string_view path, std::string_view content) {
  auto target = SaveTarget(path);
  if (!target) return target.error();
  struct stat old {};
  const bool exists = stat(target->c_str(), &old) == 0;
  if (exists) {
    if (auto writable = CheckUserMayWrite(*target, old); !writable) return writable.error();
    // A file the user may write in a directory they may not change (a link's target, often) can
    // only be rewritten where it stands.
    if (access(DirectoryOf(*target).c_str(), W_OK | X_OK) != 0 && errno == EACCES) {
      return RewriteInPlace(*target, content);
    }
  }
  return ReplaceInOneStep(*target, content, exists ? (old.st_mode & 07777) : 0644);
}

std::unique_ptr<DirectoryWatch> LinuxFiles::WatchDirectory(std::string_view directory) const {
  return MakeInotifyWatch(std::string(directory), watchNotice_);
}

bool LinuxFiles::DirectoryWritable(std::string_view path) const {
  struct stat info {};
  const std::string name(path);
  return stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         access(name.c_str(), W_OK | X_OK) == 0;
}

Result<void> LinuxFiles::CreateDirectories(std::string_view path) {
  const std::string target(path);
  for (std::size_t slash = target.find('/', 1);; slash = target.find('/', slash + 1)) {
    const std::string prefix = target.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      return SystemError("cannot make directory", path);
    }
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  if (stat(target.c_str(), &info) != 0) return SystemError("cannot make directory", path);
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return SystemError("cannot make directory", path);
  }
  return {};
}

std::string LinuxFiles::UserConfigDirectory() const {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') return configHome;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.config";
}

std::string LinuxFiles::ExecutableFileName(std::string_view name) const {
  return std::string(name);
}

std::string LinuxFiles::ExecutableDirectory() const {
  std::string buffer(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return ".";
  buffer.resize(static_cast<std::size_t>(n));
  auto slash = buffer.rfind('/');
  return slash == 0 ? "/" : buffer.substr(0, slash);
}

}  // namespace sv
