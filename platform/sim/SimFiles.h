#pragma once

#include <map>
#include <string>

#include "Files.h"

namespace sv {

// An in-memory file system: regular files with contents and write times, directories, and
// entries that cannot be read as files (a FIFO or device; a file without read permission, a
// dangling link, a link loop). Every write advances a clock, so each change gives a new
// last-write time.
class SimFiles final : public Files {
 public:
  explicit SimFiles(std::string executableDirectory = "/opt/sonavista");

  // Each Put creates missing parent directories too.
  void PutFile(const std::string& path, std::string content);
  void PutDirectory(const std::string& path);
  // An entry that is not a regular file: a FIFO, a device or a socket.
  void PutSpecialFile(const std::string& path);
  // An entry that cannot be opened, for `reason` ("Permission denied", ...).
  void PutUnopenable(const std::string& path, std::string reason);
  void Remove(const std::string& path);
  // A regular file that may not be run; every other file put may.
  void PutNotExecutable(const std::string& path, std::string content);
  // A directory in which nothing may be created or replaced (writes fail with "Permission
  // denied"), as an installation owned by the administrator is.
  void PutReadOnlyDirectory(const std::string& path);
  // The next write fails with this reason, leaving the file as it was.
  void FailNextWrite(std::string reason);
  // Content of a file, or nothing when there is none.
  std::optional<std::string> Content(const std::string& path) const;

  bool EntryExists(std::string_view path) const override;
  std::optional<FileTime> LastWriteTime(std::string_view path) const override;
  Result<std::string> ReadAll(std::string_view path, std::size_t sizeLimit) const override;
  Result<void> CheckReadable(std::string_view path, std::size_t sizeLimit) const override;
  Result<void> CheckExecutable(std::string_view path) const override;
  Result<void> WriteReplacing(std::string_view path, std::string_view content) override;
  bool DirectoryWritable(std::string_view path) const override;
  Result<void> CreateDirectories(std::string_view path) override;
  // Sees every change of the simulated files.
  std::unique_ptr<DirectoryWatch> WatchDirectory(std::string_view directory) const override;
  std::string ExecutableDirectory() const override;
  std::string ExecutableFileName(std::string_view name) const override;
  std::string UserConfigDirectory() const override { return userConfigDirectory; }
  std::string ProgramsDirectory() const override { return programsDirectory; }

  std::string programsDirectory = "/usr/bin";
  std::string userConfigDirectory = "/home/user/.config";
  // Whether watches say that changes wake the event loop; a test that changes files then wakes
  // the loop itself.
  bool watchesWakeTheLoop = false;

 private:
  enum class Kind { kFile, kDirectory, kSpecial, kUnopenable };
  struct Entry {
    Kind kind = Kind::kFile;
    std::string content;
    std::string openFailure;  // why an unopenable entry cannot be opened
    bool executable = true;
    bool writable = true;  // for a directory: whether files may be made in it
    FileTime written;
  };
  // A new entry at the path, written now.
  Entry& Put(const std::string& path, Kind kind);
  const Entry* Find(std::string_view path) const;
  Result<const Entry*> OpenRegularFile(std::string_view path, std::size_t sizeLimit) const;
  FileTime NextTime();

  std::map<std::string, Entry, std::less<>> entries_;
  std::string executableDirectory_;
  std::uint64_t clock_ = 0x01D0000000000000;
  std::optional<std::string> nextWriteFailure_;
  std::uint64_t changes_ = 0;  // entries put or removed so far
};

}  // namespace sv
