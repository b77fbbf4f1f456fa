// The remote's contact with Windows: the named pipe, the console and its stop requests.

#include <windows.h>

#include <csignal>
#include <deque>
#include <string>

#include "ReceiverPipe.h"
#include "Remote.h"
#include "RemoteIo.h"
#include "SystemError.h"
#include "VirtualReceiverPipe.h"

namespace sv::remote {

namespace {

// Set by the console's stop requests, which come on a thread of their own.
HANDLE stopEvent = nullptr;

BOOL WINAPI OnConsoleStop(DWORD kind) {
  stopSignal = kind == CTRL_C_EVENT ? SIGINT : SIGTERM;
  SetEvent(stopEvent);
  return TRUE;
}

// Standard input read on a thread of its own (a console or a pipe cannot be waited on alike),
// handed over in chunks; an empty chunk is its end. The thread stays blocked in ReadFile until
// the process ends.
class InputReader {
 public:
  InputReader() : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  // The event set while input waits; null when the reading thread cannot be started.
  HANDLE Ready() {
    if (!started_) {
      started_ = true;
      UniqueHandle thread(CreateThread(nullptr, 0, ReadAll, this, 0, nullptr));
      if (!thread.valid()) return nullptr;
    }
    return ready_.get();
  }

  long Take(char* buffer, std::size_t size) {
    AcquireSRWLockExclusive(&lock_);
    long taken = -1;
    if (!chunks_.empty()) {
      std::string& chunk = chunks_.front();
      taken = static_cast<long>(std::min(size, chunk.size()));
      chunk.copy(buffer, static_cast<std::size_t>(taken));
      chunk.erase(0, static_cast<std::size_t>(taken));
      // The end (an empty chunk) stays, for every later read.
      if (chunk.empty() && taken > 0) chunks_.pop_front();
    }
    if (chunks_.empty()) ResetEvent(ready_.get());
    ReleaseSRWLockExclusive(&lock_);
    return taken;
  }

 private:
  static DWORD WINAPI ReadAll(void* self) {
    auto& reader = *static_cast<InputReader*>(self);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
      char buffer[512];
      DWORD got = 0;
      const bool read = ReadFile(input, buffer, sizeof buffer, &got, nullptr);
      AcquireSRWLockExclusive(&reader.lock_);
      reader.chunks_.emplace_back(buffer, read ? got : 0);
      SetEvent(reader.ready_.get());
      ReleaseSRWLockExclusive(&reader.lock_);
      if (!read || got == 0) return 0;
    }
  }

  UniqueHandle ready_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::deque<std::string> chunks_;
  bool started_ = false;
};

class Win32RemoteIo final : public RemoteIo {
 public:
  Win32RemoteIo(const std::string& name, VirtualReceiverHello hello)
      : path_(VirtualReceiverPipePath(name)), pipe_(path_, hello) {
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleStop, TRUE);
  }

  ~Win32RemoteIo() override {
    if (rawConsole_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedMode_);
  }

  ReceiverEnd& Receiver() override { return pipe_; }
  std::string Address() const override { return path_; }

  bool InputIsTerminal() override {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  }

  void MakeInputRaw() override {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(input, &savedMode_)) return;
    const DWORD raw = (savedMode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                      ENABLE_VIRTUAL_TERMINAL_INPUT;
    rawConsole_ = SetConsoleMode(input, raw) != 0;
  }

  Wakeup WaitUntil(Clock::time_point deadline, bool watchInput) override {
    std::vector<HANDLE> handles = pipe_.WaitHandles();
    const std::size_t receiverHandles = handles.size();
    handles.push_back(stopEvent);
    if (watchInput) {
      const HANDLE input = input_.Ready();
      if (input == nullptr) {
        return {false, "cannot read standard input: " + SystemMessage(GetLastError())};
      }
      handles.push_back(input);
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const DWORD timeout = static_cast<DWORD>(std::max<long long>(left.count(), 0));
    const DWORD woke =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
    Wakeup woken;
    if (woke == WAIT_FAILED) {
      woken.failure = "wait: " + SystemMessage(GetLastError());
      return woken;
    }
    if (woke >= WAIT_OBJECT_0 + handles.size()) return woken;
    const std::size_t index = woke - WAIT_OBJECT_0;
    if (index < receiverHandles) pipe_.Service();
    woken.input = watchInput && index == handles.size() - 1;
    return woken;
  }

  long ReadInput(char* buffer, std::size_t size) override { return input_.Take(buffer, size); }

 private:
  std::string path_;
  ReceiverPipe pipe_;
  InputReader input_;
  DWORD savedMode_ = 0;
  bool rawConsole_ = false;
};

}  // namespace

std::unique_ptr<RemoteIo> MakeRemoteIo(const std::string& address, VirtualReceiverHello hello) {
  return std::make_unique<Win32RemoteIo>(address, hello);
}

}  // namespace sv::remote
