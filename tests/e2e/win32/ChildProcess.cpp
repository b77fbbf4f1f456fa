/*
 * Starts a program with its standard output and error joined on one pipe and its standard input on
 * another, and a detached thread splits what it prints into lines held in a shared Output, guarded
 * by a mutex and signalled through a condition variable. Next walks those lines from this object's
 * own read position, so each line is looked at once, waiting for more until a bound passes or the
 * output ends. Write feeds the input pipe, and the remaining members query or end the process
 * handle.
 */
#include "ChildProcess.h"

#include "WideText.h"

namespace sv::e2e {

namespace {

// One argument as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::string& argument) {
  // Backslashes are counted and doubled only before a quote, so a\"b becomes "a\\\"b": the
  // backslash turns into three, escaping itself and the quote.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : WideFromUtf8(argument)) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

}  // namespace

ChildProcess::~ChildProcess() { Terminate(); }

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
  std::wstring commandLine = Quoted(program);
  for (const auto& argument : arguments) commandLine += L" " + Quoted(argument);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  // Only the child's ends are inheritable; the ends kept here stay out of the child.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  UniqueHandle output(readEnd);
  UniqueHandle childOutput(writeEnd);
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  // Were this end inherited, the child would hold the writer of its own input and never see that
  // input end.
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  input_ = UniqueHandle(writeEnd);
  UniqueHandle childInput(readEnd);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = childOutput.get();
  startup.hStdInput = childInput.get();
  PROCESS_INFORMATION info{};
  const std::wstring path = WideFromUtf8(program);
  // Inheriting handles passes both child ends; on failure every pipe handle closes with its
  // UniqueHandle.
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  process_ = UniqueHandle(info.hProcess);
  id_ = info.dwProcessId;
  // The reader sees the end of the output once the program (and whatever inherited its end of
  // the pipe) has closed it: ours goes now.
  childOutput = UniqueHandle();
  // The thread owns the read end and its own share of output_, so the lines outlive this object if
  // needed.
  std::thread(ReadLines, std::move(output), output_).detach();
  return true;
}

void ChildProcess::ReadLines(UniqueHandle pipe, std::shared_ptr<Output> output) {
  std::string partial;
  char buffer[512];
  DWORD got = 0;
  // ReadFile fails once every write end is closed, ending the loop; dropping '\r' makes CR LF
  // lines equal to LF ones.
  while (ReadFile(pipe.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    std::lock_guard lock(output->mutex);
    for (DWORD i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        output->lines.push_back(partial);
        partial.clear();
      } else if (buffer[i] != '\r') {
        partial += buffer[i];
      }
    }
    output->changed.notify_all();
  }
  std::lock_guard lock(output->mutex);
  // A last line without a newline still counts.
  if (!partial.empty()) output->lines.push_back(partial);
  output->ended = true;
  output->changed.notify_all();
}

void ChildProcess::Write(const std::string& text) {
  DWORD written = 0;
  WriteFile(input_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::optional<std::string> ChildProcess::Next(
    const std::function<bool(const std::string&)>& matches, std::chrono::milliseconds bound) {
  std::unique_lock lock(output_->mutex);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    // Lines that do not match are passed over for good: later calls start after them.
    while (position_ < output_->lines.size()) {
      const std::string& line = output_->lines[position_++];
      if (matches(line)) return line;
    }
    if (output_->ended) return std::nullopt;
    // Lines that arrived as the wait timed out are still read before giving up.
    if (output_->changed.wait_until(lock, deadline) == std::cv_status::timeout &&
        position_ == output_->lines.size()) {
      return std::nullopt;
    }
  }
}

std::vector<std::string> ChildProcess::Lines() {
  std::lock_guard lock(output_->mutex);
  return output_->lines;
}

std::string ChildProcess::Transcript() {
  std::string text;
  for (const auto& line : Lines()) text += "  " + line + "\n";
  return text;
}

bool ChildProcess::Running() const {
  return process_.valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

bool ChildProcess::AwaitEnd(std::chrono::milliseconds bound) {
  return process_.valid() &&
         WaitForSingleObject(process_.get(), static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const {
  // Stays STILL_ACTIVE when no process was started.
  DWORD code = STILL_ACTIVE;
  if (process_.valid()) GetExitCodeProcess(process_.get(), &code);
  return code;
}

void ChildProcess::Terminate() {
  if (Running()) {
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), 5000);
  }
}

// At the deadline the condition is checked once more, so one met during the last sleep still
// counts.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    Sleep(10);
  }
  return true;
}

}  // namespace sv::e2e
