/*
 * Starts a program from a UTF-8 path without waiting for it. The path gets Windows separators and
 * is quoted whole as the command line, and its directory becomes the working directory. A refusal
 * comes back as an error that names the path.
 */
#include "Win32Processes.h"

#include <windows.h>

#include "SystemError.h"
#include "WideText.h"

namespace sv {

Result<void> Win32Processes::Start(const std::string& path) {
  std::wstring program = WideFromUtf8(path);
  for (wchar_t& c : program) {
    // Forward slashes become backslashes so that the split below finds the last separator.
    if (c == L'/') c = L'\\';
  }
  // A path cannot hold a quote, so quoting it whole keeps its spaces inside argument 0.
  if (program.find(L'"') != std::wstring::npos) {
    return Error{"cannot start " + path + ": a program path cannot contain a quote"};
  }
  std::wstring commandLine = L"\"" + program + L"\"";
  const std::size_t separator = program.find_last_of(L'\\');
  const std::wstring directory =
      separator == std::wstring::npos ? std::wstring() : program.substr(0, separator + 1);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &started)) {
    return LastError("cannot start", path);
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

}  // namespace sv
