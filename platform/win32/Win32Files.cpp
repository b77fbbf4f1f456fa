#include "Win32Files.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "SystemError.h"
#include "WideText.h"
#include "Wildcard.h"

namespace sv {

namespace {

std::wstring ApiPath(std::string_view path) {
  std::wstring wide = WideFromUtf8(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

std::string ProgramPath(std::wstring_view path) {
  std::string utf8 = Utf8FromWide(path);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return utf8;
}

bool EndsInSeparator(std::string_view path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// Closes the handle it holds.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  // Closes now, reporting whether the system could.
  bool Close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

 private:
  HANDLE handle_;
};

// The attributes and times of the first entry the path names, wildcards matched by the system.
std::optional<WIN32_FIND_DATAW> FirstMatch(std::string_view path) {
  if (path.empty() || EndsInSeparator(path)) return std::nullopt;
  const std::wstring name = ApiPath(path);
  if (!HasWildcard(path)) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    WIN32_FIND_DATAW found{};
    found.dwFileAttributes = data.dwFileAttributes;
    found.ftLastWriteTime = data.ftLastWriteTime;
    return found;
  }
  WIN32_FIND_DATAW found{};
  HANDLE search =
      FindFirstFileExW(name.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  // "." and ".." are no entries of their own.
  bool more = true;
  while (more && (std::wstring_view(found.cFileName) == L"." ||
                  std::wstring_view(found.cFileName) == L"..")) {
    more = FindNextFileW(search, &found) != 0;
  }
  FindClose(search);
  if (!more) return std::nullopt;
  return found;
}

struct OpenFile {
  Handle handle;
  std::size_t size;
};

Error NotRegular(std::string_view path) {
  return Error{std::string(path) + " is not a regular file"};
}

Error TooLarge(std::string_view path, std::size_t sizeLimit) {
  return Error{std::string(path) + " is larger than " + std::to_string(sizeLimit) + " bytes"};
}

// Opens a regular file for reading and checks what was opened, not the path. Backup semantics
// let a directory open too, so that it is refused as such rather than as "access denied".
Result<OpenFile> OpenRegularFile(std::string_view path, std::size_t sizeLimit) {
  Handle handle(CreateFileW(ApiPath(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return LastError("cannot open", path);
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return NotRegular(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) return LastError("cannot examine", path);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NotRegular(path);
  const auto size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > sizeLimit) return TooLarge(path, sizeLimit);
  return OpenFile{std::move(handle), static_cast<std::size_t>(size)};
}

// A name beside `target` that no other writer in this or another process picks.
std::wstring NameBeside(const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  return target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
         std::to_wstring(counter++) + L".tmp";
}

class ChangeNotificationWatch final : public DirectoryWatch {
 public:
  explicit ChangeNotificationWatch(const std::wstring& directory)
      : change_(FindFirstChangeNotificationW(
            directory.c_str(), FALSE,
            FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                FILE_NOTIFY_CHANGE_LAST_WRITE)) {}
  ~ChangeNotificationWatch() override {
    if (change_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change_);
  }

  bool ChangedSinceLastAsked() override {
    if (change_ == INVALID_HANDLE_VALUE) return LookNowAndThen();
    if (WaitForSingleObject(change_, 0) != WAIT_OBJECT_0) return false;
    // A notification that cannot be renewed (its directory went away) becomes the look.
    if (!FindNextChangeNotification(change_)) {
      FindCloseChangeNotification(change_);
      change_ = INVALID_HANDLE_VALUE;
      lastLook_ = std::chrono::steady_clock::now();
    }
    return true;
  }

 private:
  bool LookNowAndThen() {
    const auto now = std::chrono::steady_clock::now();
    if (lastLook_ && now - *lastLook_ < std::chrono::seconds(1)) return false;
    lastLook_ = now;
    return true;
  }

  HANDLE change_;
  std::optional<std::chrono::steady_clock::time_point> lastLook_;
};

std::string KnownFolder(REFKNOWNFOLDERID folder) {
  wchar_t* path = nullptr;
  std::string result;
  if (SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &path))) result = ProgramPath(path);
  CoTaskMemFree(path);
  return result;
}

}  // namespace

bool Win32Files::EntryExists(std::string_view path) const { return FirstMatch(path).has_value(); }

std::optional<FileTime> Win32Files::LastWriteTime(std::string_view path) const {
  auto match = FirstMatch(path);
  if (!match) return std::nullopt;
  return FileTime{match->ftLastWriteTime.dwHighDateTime, match->ftLastWriteTime.dwLowDateTime};
}

Result<std::string> Win32Files::ReadAll(std::string_view path, std::size_t sizeLimit) const {
  auto file = OpenRegularFile(path, sizeLimit);
  if (!file) return file.error();
  // One byte more than the file had when opened, so that a file that grew is seen.
  std::string content(std::min(file->size, sizeLimit) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(content.size() - filled, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(file->handle.get(), content.data() + filled, wanted, &read, nullptr)) {
      return LastError("cannot read", path);
    }
    if (read == 0) break;
    filled += read;
    if (filled == content.size()) {
      if (filled > sizeLimit) return TooLarge(path, sizeLimit);
      content.resize(std::min(sizeLimit + 1, 2 * content.size()));
    }
  }
  content.resize(filled);
  return content;
}

Result<void> Win32Files::CheckReadable(std::string_view path, std::size_t sizeLimit) const {
  auto file = OpenRegularFile(path, sizeLimit);
  if (!file) return file.error();
  return {};
}

Result<void> Win32Files::CheckExecutable(std::string_view path) const {
  const std::wstring name = ApiPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
    return LastError("cannot find", path);
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NotRegular(path);
  DWORD type = 0;
  if (!GetBinaryTypeW(name.c_str(), &type)) return Error{std::string(path) + " is not executable"};
  return {};
}

Result<void> Win32Files::WriteReplacing(std::string_view path, std::string_view content) {
  const std::wstring target = ApiPath(path);
  const std::wstring temporary = NameBeside(target);
  Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError("cannot create a file beside", path);
  auto fail = [&](std::string_view what) {
    auto error = LastError(what, path);
    file.Close();
    DeleteFileW(temporary.c_str());
    return error;
  };
  std::size_t written = 0;
  while (written < content.size()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(content.size() - written, 1u << 30));
    DWORD done = 0;
    if (!WriteFile(file.get(), content.data() + written, chunk, &done, nullptr)) {
      return fail("cannot write");
    }
    written += done;
  }
  if (!FlushFileBuffers(file.get())) return fail("cannot flush");
  if (!file.Close()) {
    auto error = LastError("cannot close", path);
    DeleteFileW(temporary.c_str());
    return error;
  }
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    auto error = LastError("cannot replace", path);
    DeleteFileW(temporary.c_str());
    return error;
  }
  return {};
}

bool Win32Files::DirectoryWritable(std::string_view path) const {
  const std::wstring directory = ApiPath(path);
  const DWORD attributes = GetFileAttributesW(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  Handle probe(CreateFileW(NameBeside(directory + L"\\.sonavista-writable").c_str(), GENERIC_WRITE,
                           0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return probe.valid();
}

Result<void> Win32Files::CreateDirectories(std::string_view path) {
  const std::wstring target = ApiPath(path);
  DWORD failure = ERROR_SUCCESS;
  // Each parent in turn; those that exist or cannot be made (a drive, a share) are passed over,
  // and the last failure explains a target that is still missing.
  for (std::size_t slash = target.find(L'\\', 1);; slash = target.find(L'\\', slash + 1)) {
    const std::wstring prefix = target.substr(0, slash);
    if (!prefix.empty() && prefix.back() != L':' && !CreateDirectoryW(prefix.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      failure = GetLastError();
    }
    if (slash == std::wstring::npos) break;
  }
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  if (attributes != INVALID_FILE_ATTRIBUTES || failure == ERROR_SUCCESS) failure = ERROR_DIRECTORY;
  return Error{"cannot make directory " + std::string(path) + ": " + SystemMessage(failure)};
}

std::unique_ptr<DirectoryWatch> Win32Files::WatchDirectory(std::string_view directory) const {
  return std::make_unique<ChangeNotificationWatch>(ApiPath(directory));
}

std::string Win32Files::ExecutableFileName(std::string_view name) const {
  return std::string(name) + ".exe";
}

std::string Win32Files::ExecutableDirectory() const {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return ".";
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  const std::string path = ProgramPath(buffer);
  return path.substr(0, path.rfind('/'));
}

std::string Win32Files::UserConfigDirectory() const { return KnownFolder(FOLDERID_RoamingAppData); }

std::string Win32Files::ProgramsDirectory() const { return KnownFolder(FOLDERID_ProgramFiles); }

}  // namespace sv
