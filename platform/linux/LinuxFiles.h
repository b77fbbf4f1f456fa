#pragma once

#include "Files.h"
#include "InotifyWatch.h"

namespace sv {

// The real file system.
class LinuxFiles final : public Files {
 public:
  // How the directory watches learn of changes.
  explicit LinuxFiles(WatchNotice watchNotice = WatchNotice::kReadEachAsk)
      : watchNotice_(watchNotice) {}

  bool EntryExists(std::string_view path) const override;
  std::optional<FileTime> LastWriteTime(std::string_view path) const override;
  Result<std::string> ReadAll(std::string_view path, std::size_t sizeLimit) const override;
  Result<void> CheckReadable(std::string_view path, std::size_t sizeLimit) const override;
  Result<void> CheckExecutable(std::string_view path) const override;
  Result<void> WriteReplacing(std::string_view path, std::string_view content) override;
  bool DirectoryWritable(std::string_view path) const override;
  Result<void> CreateDirectories(std::string_view path) override;
  // An inotify watch; where none can be set up, a look once a second.
  std::unique_ptr<DirectoryWatch> WatchDirectory(std::string_view directory) const override;
  std::string ExecutableDirectory() const override;
  std::string ExecutableFileName(std::string_view name) const override;
  // $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
  std::string UserConfigDirectory() const override;
  // /usr/bin, where the distribution installs the programs of the menus' desktop entries.
  std::string ProgramsDirectory() const override { return "/usr/bin"; }

 private:
  WatchNotice watchNotice_;
};

}  // namespace sv
