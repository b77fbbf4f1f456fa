#include "SimFiles.h"

#include "Wildcard.h"

namespace sv {

namespace {

std::string_view Parent(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

}  // namespace

SimFiles::SimFiles(std::string executableDirectory)
    : executableDirectory_(std::move(executableDirectory)) {
  PutDirectory(executableDirectory_);
}

void SimFiles::PutFile(const std::string& path, std::string content) {
  for (auto directory = Parent(path); !directory.empty(); directory = Parent(directory)) {
    entries_.try_emplace(std::string(directory), Entry{true, {}, FileTime{}});
  }
  entries_[path] = Entry{false, std::move(content), NextTime()};
}

void SimFiles::PutDirectory(const std::string& path) {
  entries_[path] = Entry{true, {}, NextTime()};
}

void SimFiles::Remove(const std::string& path) { entries_.erase(path); }

void SimFiles::FailNextWrite(std::string reason) { nextWriteFailure_ = std::move(reason); }

std::optional<std::string> SimFiles::Content(const std::string& path) const {
  auto* entry = Find(path);
  if (!entry || entry->directory) return std::nullopt;
  return entry->content;
}

const SimFiles::Entry* SimFiles::Find(std::string_view path) const {
  if (path.empty() || path.back() == '/') return nullptr;
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!HasWildcard(name)) {
    auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : &it->second;
  }
  std::string_view directory = Parent(path);
  for (const auto& [entryPath, entry] : entries_) {
    std::string_view candidate = entryPath;
    if (Parent(candidate) == directory &&
        WildcardMatch(name, candidate.substr(candidate.rfind('/') + 1))) {
      return &entry;
    }
  }
  return nullptr;
}

FileTime SimFiles::NextTime() {
  clock_ += 10'000'000;  // one second in 100 ns units
  return FileTime{static_cast<std::uint32_t>(clock_ >> 32), static_cast<std::uint32_t>(clock_)};
}

bool SimFiles::EntryExists(std::string_view path) const { return Find(path) != nullptr; }

std::optional<FileTime> SimFiles::LastWriteTime(std::string_view path) const {
  auto* entry = Find(path);
  if (!entry) return std::nullopt;
  return entry->written;
}

Result<std::string> SimFiles::ReadAll(std::string_view path) const {
  auto it = entries_.find(path);
  if (it == entries_.end()) return Error{std::string(path) + ": No such file or directory"};
  if (it->second.directory) return Error{std::string(path) + ": Is a directory"};
  return it->second.content;
}

Result<void> SimFiles::WriteReplacing(std::string_view path, std::string_view content) {
  if (nextWriteFailure_) {
    Error error{std::string(path) + ": " + *nextWriteFailure_};
    nextWriteFailure_.reset();
    return error;
  }
  auto parent = entries_.find(Parent(path));
  if (parent == entries_.end() || !parent->second.directory) {
    return Error{std::string(path) + ": No such file or directory"};
  }
  PutFile(std::string(path), std::string(content));
  return {};
}

std::string SimFiles::ExecutableDirectory() const { return executableDirectory_; }

}  // namespace sv
