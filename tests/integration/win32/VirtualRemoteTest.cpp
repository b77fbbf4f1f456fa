#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <vector>

#include "MessageLoop.h"
#include "UniqueHandle.h"
#include "VirtualReceiverPipe.h"
#include "WideText.h"

namespace sv {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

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

std::string UniqueName() {
  static int count = 0;
  return "sv-remote-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++);
}

// A script file for the remote, removed at the end.
class Script {
 public:
  explicit Script(const std::string& text) {
    wchar_t directory[MAX_PATH];
    GetTempPathW(MAX_PATH, directory);
    path = Utf8FromWide(directory) + UniqueName() + ".txt";
    UniqueHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  ~Script() { DeleteFileW(WideFromUtf8(path).c_str()); }
  std::string path;
};

std::optional<HidReadOutcome> ReadOne(HidDevice& device, Bytes& report) {
  std::optional<HidReadOutcome> outcome;
  device.BeginRead(report, milliseconds(2000), [&](HidReadOutcome got) { outcome = got; });
  test::RunLoopUntil([&] { return outcome.has_value(); });
  return outcome;
}

TEST(VirtualRemoteTest, ServesItsPressesInOrderThroughThePipeAndHangsUpAtTheEnd) {
  const std::string name = UniqueName();
  const Script script("await-client 5000\npress btn1\npress app2\nquit\n");
  RemoteProcess remote("--socket " + name + " --rate 20 --script \"" + script.path + "\"");
  ASSERT_TRUE(remote.started());
  const std::string pipe = VirtualReceiverPipePath(name);
  ASSERT_EQ(remote.Line(), "listening on " + pipe);

  auto bus = MakeVirtualReceiverPipeBus(pipe);
  ASSERT_EQ(bus->InterfacePaths(), std::vector<std::string>{pipe});
  auto probed = bus->ProbeAttributes(pipe);
  ASSERT_TRUE(probed) << probed.error().message;
  EXPECT_EQ(probed->vendorId, 0x0AD1);
  EXPECT_EQ(probed->productId, 0x17F2);
  auto device = bus->Open(pipe);
  ASSERT_TRUE(device) << device.error().message;
  ASSERT_EQ((*device)->InputReportLength(), 4u);

  // Idle reports until the presses, each once and in order; the end of the script hangs up.
  std::vector<Bytes> presses;
  Bytes report(4);
  std::optional<HidReadOutcome> outcome;
  for (int reads = 0; reads < 1000; ++reads) {
    outcome = ReadOne(**device, report);
    if (outcome != HidReadOutcome::Report) break;
    if (report != Bytes(4, 0)) presses.push_back(report);
  }
  EXPECT_EQ(outcome, HidReadOutcome::Failed);
  EXPECT_EQ(presses, (std::vector<Bytes>{{0, 0x20, 0, 0}, {0, 0x11, 0, 0}}));
  EXPECT_EQ(remote.ExitCode(), 0u);
}

TEST(VirtualRemoteTest, ASecondRemoteOnTheSamePipeIsRefused) {
  const std::string name = UniqueName();
  RemoteProcess first("--socket " + name);
  ASSERT_TRUE(first.started());
  ASSERT_EQ(first.Line(), "listening on " + VirtualReceiverPipePath(name));

  RemoteProcess second("--socket " + name);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.Line(), "sonavista-remote: cannot serve " + VirtualReceiverPipePath(name) +
                               ": another receiver serves it");
  EXPECT_EQ(second.ExitCode(), 1u);
}

}  // namespace
}  // namespace sv
