#pragma once

#include "Files.h"

namespace sv {

// The Windows file system, through the UTF-16 API. Paths are UTF-8 with '/' or '\' as the
// separator and come back with '/'. Wildcards in a last component are matched by the system's
// own rules: letter case aside, as Explorer's search does.
class Win32Files final : public Files {
 public:
  bool EntryExists(std::string_view path) const override;
  std::optional<FileTime> LastWriteTime(std::string_view path) const override;
  // Opened with every kind of sharing, so that a file another program holds open still reads.
  Result<std::string> ReadAll(std::string_view path, std::size_t sizeLimit) const override;
  Result<void> CheckReadable(std::string_view path, std::size_t sizeLimit) const override;
  // A program Windows can start: an executable image (GetBinaryType).
  Result<void> CheckExecutable(std::string_view path) const override;
  // The new content goes to a file beside the old one, is flushed, then replaces it through
  // MoveFileEx; a file held open without delete sharing, or read-only, is not replaced.
  Result<void> WriteReplacing(std::string_view path, std::string_view content) override;
  // Proved by making (and at once deleting) a hidden file there, as ACLs decide.
  bool DirectoryWritable(std::string_view path) const override;
  Result<void> CreateDirectories(std::string_view path) override;
  // A change notification; where none can be set up, a look once a second.
  std::unique_ptr<DirectoryWatch> WatchDirectory(std::string_view directory) const override;
  std::string ExecutableDirectory() const override;
  std::string ExecutableFileName(std::string_view name) const override;
  // The user's roaming application data (%APPDATA%).
  std::string UserConfigDirectory() const override;
  // Program Files.
  std::string ProgramsDirectory() const override;
};

}  // namespace sv
