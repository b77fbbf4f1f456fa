#pragma once

#include <windows.h>

#include <string>

#include "UniqueHandle.h"
#include "WideText.h"

namespace sv::test {

// sonavista-remote.exe from beside the tests, its standard output and error read line by line.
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
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = childEnd.get();
    startup.hStdInput = INVALID_HANDLE_VALUE;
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
  UniqueHandle process_;
};

// A name no other test of this run uses.
inline std::string UniqueName(const std::string& prefix) {
  static int count = 0;
  return prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++);
}

// A script file for the remote, removed at the end.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& text) {
    wchar_t directory[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    path = Utf8FromWide(directory) + UniqueName("sv-script") + ".txt";
    UniqueHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  ~ScriptFile() { DeleteFileW(WideFromUtf8(path).c_str()); }
  std::string path;
};

}  // namespace sv::test
