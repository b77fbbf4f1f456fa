/*
 * Keeps every simulated entry in a map keyed by path. Each Put creates missing ancestor
 * directories, stamps a fresh write time from a private clock and raises a change count that
 * directory watches compare against. EntryExists, LastWriteTime and Content look up through Find,
 * which allows a wildcard in the last component, while reads and checks use exact paths and turn
 * each entry kind into an error text. Watches hold references into the SimFiles, so they must not
 * outlive it.
 */
#include "SimFiles.h"

#include "Wildcard.h"

namespace sv {

namespace {

// Everything before the last slash, or empty without one: "/opt/x" gives "/opt" and "/opt" gives
// empty, so walks up a path stop before the root and "/" never becomes an entry.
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
  Put(path, Kind::kFile).content = std::move(content);
}

void SimFiles::PutNotExecutable(const std::string& path, std::string content) {
  Entry& entry = Put(path, Kind::kFile);
  entry.content = std::move(content);
  entry.executable = false;
}

void SimFiles::PutDirectory(const std::string& path) { Put(path, Kind::kDirectory); }

void SimFiles::PutReadOnlyDirectory(const std::string& path) {
  Put(path, Kind::kDirectory).writable = false;
}

void SimFiles::PutSpecialFile(const std::string& path) { Put(path, Kind::kSpecial); }

void SimFiles::PutUnopenable(const std::string& path, std::string reason) {
  Put(path, Kind::kUnopenable).openFailure = std::move(reason);
}

// Ancestors that already exist keep their kind; only added ones are marked directories, since a
// default Entry is a file. Put("/a/b/c") on an empty map adds "/a/b" and "/a".
SimFiles::Entry& SimFiles::Put(const std::string& path, Kind kind) {
  for (auto directory = Parent(path); !directory.empty(); directory = Parent(directory)) {
    auto [parent, added] = entries_.try_emplace(std::string(directory));
    if (added) parent->second.kind = Kind::kDirectory;
  }
  // A fresh Entry replaces any earlier one at the path, dropping its content, flags and kind.
  Entry& entry = entries_[path] = Entry{};
  ++changes_;
  entry.kind = kind;
  entry.written = NextTime();
  return entry;
}

// Only the path itself goes, and entries below it stay; the change count rises even when nothing
// was there.
void SimFiles::Remove(const std::string& path) {
  entries_.erase(path);
  ++changes_;
}

void SimFiles::FailNextWrite(std::string reason) { nextWriteFailure_ = std::move(reason); }

std::optional<std::string> SimFiles::Content(const std::string& path) const {
  auto* entry = Find(path);
  if (!entry || entry->kind != Kind::kFile) return std::nullopt;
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

// The tick count only rises and is split into high and low 32 bits, so each write time is later
// than every earlier one.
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

// Exact lookup without wildcards; the limit is inclusive, so content of exactly sizeLimit bytes
// passes.
Result<const SimFiles::Entry*> SimFiles::OpenRegularFile(std::string_view path,
                                                         std::size_t sizeLimit) const {
  const std::string name(path);
  auto it = entries_.find(path);
  if (it == entries_.end()) return Error{"cannot open " + name + ": No such file or directory"};
  const Entry& entry = it->second;
  switch (entry.kind) {
    case Kind::kUnopenable:
      return Error{"cannot open " + name + ": " + entry.openFailure};
    case Kind::kDirectory:
    case Kind::kSpecial:
      return Error{name + " is not a regular file"};
    case Kind::kFile:
      break;
  }
  if (entry.content.size() > sizeLimit) {
    return Error{name + " is larger than " + std::to_string(sizeLimit) + " bytes"};
  }
  return &entry;
}

Result<std::string> SimFiles::ReadAll(std::string_view path, std::size_t sizeLimit) const {
  auto entry = OpenRegularFile(path, sizeLimit);
  if (!entry) return entry.error();
  return (*entry)->content;
}

Result<void> SimFiles::CheckReadable(std::string_view path, std::size_t sizeLimit) const {
  auto entry = OpenRegularFile(path, sizeLimit);
  if (!entry) return entry.error();
  return {};
}

Result<void> SimFiles::CheckExecutable(std::string_view path) const {
  const std::string name(path);
  auto it = entries_.find(path);
  if (it == entries_.end()) return Error{"cannot find " + name + ": No such file or directory"};
  switch (it->second.kind) {
    case Kind::kUnopenable:
      return Error{"cannot find " + name + ": " + it->second.openFailure};
    case Kind::kDirectory:
    case Kind::kSpecial:
      return Error{name + " is not a regular file"};
    case Kind::kFile:
      break;
  }
  if (!it->second.executable) return Error{name + " is not executable"};
  return {};
}

// The injected failure is spent first, before the parent is looked at, and leaves the file
// untouched. A path without a slash has an empty parent, never an entry, so it fails. A successful
// write goes through PutFile: a new write time, a counted change, executable again.
Result<void> SimFiles::WriteReplacing(std::string_view path, std::string_view content) {
  if (nextWriteFailure_) {
    Error error{std::string(path) + ": " + *nextWriteFailure_};
    nextWriteFailure_.reset();
    return error;
  }
  auto parent = entries_.find(Parent(path));
  if (parent == entries_.end() || parent->second.kind != Kind::kDirectory) {
    return Error{std::string(path) + ": No such file or directory"};
  }
  if (!parent->second.writable) {
    return Error{"cannot create a file beside " + std::string(path) + ": Permission denied"};
  }
  PutFile(std::string(path), std::string(content));
  return {};
}

namespace {

// Sees every change of the simulated files, wherever it is, as a watch of the configuration
// directory sees the saves there.
class SimDirectoryWatch final : public DirectoryWatch {
 public:
  // Reads the referenced count and flag on each call; seen_ starts at all ones, so the first
  // ChangedSinceLastAsked answers true.
  SimDirectoryWatch(const std::uint64_t& changes, const bool& wakesTheLoop)
      : changes_(changes), wakesTheLoop_(wakesTheLoop) {}
  bool ChangedSinceLastAsked() override { return std::exchange(seen_, changes_) != changes_; }
  // While a change is still unseen this is false even with the flag set.
  bool ChangesWakeTheLoop() const override { return wakesTheLoop_ && seen_ == changes_; }

 private:
  const std::uint64_t& changes_;
  const bool& wakesTheLoop_;
  std::uint64_t seen_ = ~std::uint64_t{0};
};

}  // namespace

std::unique_ptr<DirectoryWatch> SimFiles::WatchDirectory(std::string_view) const {
  return std::make_unique<SimDirectoryWatch>(changes_, watchesWakeTheLoop);
}

bool SimFiles::DirectoryWritable(std::string_view path) const {
  auto it = entries_.find(path);
  return it != entries_.end() && it->second.kind == Kind::kDirectory && it->second.writable;
}

// With "/home/user" read-only and "/home/user/.config" missing, making "/home/user/.config/sv"
// fails with Permission denied; a path that already is a directory succeeds even when read-only.
// With no entry anywhere on the walk, PutDirectory makes every level.
Result<void> SimFiles::CreateDirectories(std::string_view path) {
  // The nearest entry that exists decides, as mkdir's walk down from it would.
  for (auto existing = path; !existing.empty(); existing = Parent(existing)) {
    auto it = entries_.find(existing);
    if (it == entries_.end()) continue;
    if (it->second.kind != Kind::kDirectory) {
      return Error{"cannot make directory " + std::string(path) + ": Not a directory"};
    }
    if (existing != path && !it->second.writable) {
      return Error{"cannot make directory " + std::string(path) + ": Permission denied"};
    }
    break;
  }
  if (!entries_.contains(path)) PutDirectory(std::string(path));
  return {};
}

std::string SimFiles::ExecutableDirectory() const { return executableDirectory_; }
std::string SimFiles::ExecutableFileName(std::string_view name) const { return std::string(name); }

}  // namespace sv
