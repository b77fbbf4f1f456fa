#include "LinuxFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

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

Result<std::string> LinuxFiles::ReadAll(std::string_view path) const {
  std::string name(path);
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SystemError("cannot open", path);
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto error = SystemError("cannot read", path);
      close(fd);
      return error;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return content;
}

Result<void> LinuxFiles::WriteReplacing(std::string_view path, std::string_view content) {
  std::string target(path);
  std::string temporary = target + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return SystemError("cannot create a file beside", path);
  auto fail = [&](std::string_view what) {
    auto error = SystemError(what, path);
    close(fd);
    unlink(temporary.c_str());
    return error;
  };
  std::size_t written = 0;
  while (written < content.size()) {
    ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    written += static_cast<std::size_t>(n);
  }
  struct stat old {};
  fchmod(fd, stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  if (fsync(fd) != 0) return fail("cannot flush");
  if (close(fd) != 0) {
    auto error = SystemError("cannot close", path);
    unlink(temporary.c_str());
    return error;
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    auto error = SystemError("cannot replace", path);
    unlink(temporary.c_str());
    return error;
  }
  return {};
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
