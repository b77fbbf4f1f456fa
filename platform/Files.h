#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Result.h"

namespace sv {

// A file's last-write time as the file system keeps it; only compared for equality.
struct FileTime {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// Says whether anything in one directory may have changed.
class DirectoryWatch {
 public:
  virtual ~DirectoryWatch() = default;
  // True when an entry of the directory may have been written, replaced, added or removed since
  // the last call (the first call: since the watch was made). Where the system cannot watch the
  // directory, true now and then, so that callers still look.
  virtual bool ChangedSinceLastAsked() = 0;
  // True when a change would wake the event loop before an ask could see it, and none waits to
  // be read: until the loop has woken, ChangedSinceLastAsked says false.
  virtual bool ChangesWakeTheLoop() const { return false; }
};

// Files and paths. Paths use '/' as the separator.
class Files {
 public:
  virtual ~Files() = default;

  // True when a directory entry matches the path: a directory counts as well as a file, and
  // '*' and '?' in the last component match any entry. An empty path, or one that ends in the
  // separator, matches nothing.
  virtual bool EntryExists(std::string_view path) const = 0;

  // The last-write time of the entry the path names (wildcards as EntryExists), or nothing when
  // no entry matches.
  virtual std::optional<FileTime> LastWriteTime(std::string_view path) const = 0;

  // The whole content of a regular file (links followed) of at most `sizeLimit` bytes. Fails
  // with the reason when the file cannot be opened (missing, no permission, a dangling link, a
  // link loop), is not a regular file ("PATH is not a regular file": a directory, FIFO, device
  // or socket, which is never waited on) or is larger than the limit ("PATH is larger than N
  // bytes").
  virtual Result<std::string> ReadAll(std::string_view path, std::size_t sizeLimit) const = 0;

  // Opens the file as ReadAll does and closes it again without reading it: fails as ReadAll
  // would.
  virtual Result<void> CheckReadable(std::string_view path, std::size_t sizeLimit) const = 0;

  // Whether the path names a regular file (links followed) that this process may run: fails with
  // the reason ("cannot find PATH: REASON", "PATH is not a regular file", "PATH is not
  // executable").
  virtual Result<void> CheckExecutable(std::string_view path) const = 0;

  // Replaces the file's content as one step: a temporary file in the same directory is written
  // and flushed, then renamed over the old one. On failure the old file is untouched. A symbolic
  // link is followed, and the file it names is written; where that file's directory may not be
  // changed but the file may be written, it is rewritten in place. A file the user may not
  // write is refused ("cannot write PATH: REASON"), also for the administrator when its mode
  // allows nobody to write it.
  virtual Result<void> WriteReplacing(std::string_view path, std::string_view content) = 0;

  // A watch on the directory's entries (not its subdirectories' ones), and on the files that its
  // symbolic links name.
  virtual std::unique_ptr<DirectoryWatch> WatchDirectory(std::string_view directory) const = 0;

  // Whether this process may create and replace files in the directory (false when it is
  // missing).
  virtual bool DirectoryWritable(std::string_view path) const = 0;

  // Makes the directory and any missing parents; succeeds when it exists already. Fails with the
  // reason ("cannot make directory PATH: REASON").
  virtual Result<void> CreateDirectories(std::string_view path) = 0;

  // The directory of the running executable (links resolved), without a trailing separator.
  virtual std::string ExecutableDirectory() const = 0;
  // The file name of the program `name` (the system's executable suffix added), as it stands
  // beside the running one.
  virtual std::string ExecutableFileName(std::string_view name) const = 0;

  // Where this user's programs keep their configuration, without a trailing separator; empty
  // when the user has none.
  virtual std::string UserConfigDirectory() const = 0;

  // The directory in which the system installs programs, without a trailing separator; empty
  // when there is none.
  virtual std::string ProgramsDirectory() const = 0;
};

}  // namespace sv
