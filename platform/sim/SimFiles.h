#pragma once

#include <map>
#include <string>

#include "Files.h"

namespace sv {

// An in-memory file system: regular files with contents and write times, and directories.
// Every write advances a clock, so each change gives a new last-write time.
class SimFiles final : public Files {
 public:
  explicit SimFiles(std::string executableDirectory = "/opt/sonavista");

  // Creates missing parent directories too.
  void PutFile(const std::string& path, std::string content);
  void PutDirectory(const std::string& path);
  void Remove(const std::string& path);
  // The next write fails with this reason, leaving the file as it was.
  void FailNextWrite(std::string reason);
  // Content of a file, or nothing when there is none.
  std::optional<std::string> Content(const std::string& path) const;

  bool EntryExists(std::string_view path) const override;
  std::optional<FileTime> LastWriteTime(std::string_view path) const override;
  Result<std::string> ReadAll(std::string_view path) const override;
  Result<void> WriteReplacing(std::string_view path, std::string_view content) override;
  std::string ExecutableDirectory() const override;
  std::string ProgramsDirectory() const override { return programsDirectory; }

  std::string programsDirectory = "/usr/bin";

 private:
  struct Entry {
    bool directory = false;
    std::string content;
    FileTime written;
  };
  const Entry* Find(std::string_view path) const;
  FileTime NextTime();

  std::map<std::string, Entry, std::less<>> entries_;
  std::string executableDirectory_;
  std::uint64_t clock_ = 0x01D0000000000000;
  std::optional<std::string> nextWriteFailure_;
};

}  // namespace sv
