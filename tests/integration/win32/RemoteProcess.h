#pragma once

#include <windows.h>

#include <string>

#include "UniqueHandle.h"
#include "WideText.h"

namespace sv::test {

// sonavista-remote.exe from beside the tests, its standard output and error read line by line,
// script lines written to its standard input (for --script -) when the test is ready for them.
class RemoteProcess {
 public:
  explicit RemoteProcess(const std::string& arguments) {
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring program(module);
    program.resize(program.find_last_of(L"\\/") + 1);
    program += L"sonavista-remote.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + WideFromUtf8(arguments);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    output_ = UniqueHandle(readEnd);
    UniqueHandle childEnd(writeEnd);
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    input_ = UniqueHandle(writeEnd);
    UniqueHandle childInput(readEnd);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = childEnd.get();
    startup.hStdInput = childInput.get();
    PROCESS_INFORMATION info{};
    started_ = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                              CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    if (started_) {
      CloseHandle(info.hThread);
      process_ = UniqueHandle(info.hProcess);
    }
  }
  ~RemoteProcess() {
    if (process_.valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 1);
    }
  }

  bool started() const { return started_; }

  // The next line it wrote, without its end; empty once it has closed its output.
  std::string Line() {
    std::string line;
    char c;
    DWORD got = 0;
    while (ReadFile(output_.get(), &c, 1, &got, nullptr) && got == 1 && c != '\n') {
      if (c != '\r') line += c;
    }
    return line;
  }

  // Writes script lines to its standard input.
  void Tell(const std::string& lines) {
    DWORD written = 0;
    WriteFile(input_.get(), lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  }

  // Its exit status, once it has ended; STILL_ACTIVE when it has not ended within a bound that
  // keeps a hanging remote from holding the run up.
  DWORD ExitCode() {
    WaitForSingleObject(process_.get(), 10000);
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
  }

 private:
  bool started_ = false;
  UniqueHandle output_;
  UniqueHandle input_;
  UniqueHandle process_;
};

// A name no other test of this run uses.
inline std::string UniqueName(const std::string& prefix) {
  static int count = 0;
  return prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++);
}

}  // namespace sv::test
