/*
 * Implements polling helpers and LineProcess, which wraps a QProcess with standard output and
 * error merged and cuts what it reads into lines. With no event loop, bytes arrive only inside a
 * QProcess wait, so Next, Lines and Terminate wait first and then call Take, which moves complete
 * lines into lines_ and keeps any unfinished tail in partial_. Next consumes lines_ from position_
 * onwards, while Lines and Transcript always show every line.
 */
#include "LineProcess.h"

#include <filesystem>
#include <fstream>
#include <thread>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    // The condition is asked once more after the deadline, so one that became true during the last
    // sleep still counts.
    if (Clock::now() >= end) return condition();
    std::this_thread::sleep_for(20ms);
  }
}

std::function<bool(const std::string&)> Is(const std::string& wanted) {
  return [wanted](const std::string& line) { return line == wanted; };
}

std::function<bool(const std::string&)> StartsWith(const std::string& prefix) {
  return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; };
}

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::vector<pid_t> ProcessesWith(const std::string& text, bool atStart) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only the numeric entries of /proc are processes; names such as "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string command = ReadWhole(entry.path() / "cmdline");
    const std::string state = ReadWhole(entry.path() / "stat");
    // The state letter follows the last ')' of stat, as the command name in parentheses may itself
    // hold a ')'; close + 2 steps over ") " to reach it.
    const auto close = state.rfind(')');
    if (close != std::string::npos && state.substr(close + 2, 1) == "Z") continue;
    const auto at = command.find(text);
    // The command line's arguments are separated by NUL bytes and the whole of it is searched, so
    // with atStart false a match may lie in any argument.
    if (at != std::string::npos && (at == 0 || !atStart)) {
      found.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return found;
}

bool LineProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::pair<std::string, std::string>>& environment) {
  QStringList args;
  for (const auto& argument : arguments) args << QString::fromStdString(argument);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : environment) {
    env.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  process_.setProcessEnvironment(env);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(QString::fromStdString(program), args);
  // started_ is what EndedByItself uses to tell a process that never started from one that ended.
  started_ = process_.waitForStarted(5000);
  return started_;
}

LineProcess::~LineProcess() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

void LineProcess::Write(const std::string& text) {
  process_.write(text.data(), static_cast<qint64>(text.size()));
  process_.waitForBytesWritten(1000);
}

void LineProcess::CloseInput() { process_.closeWriteChannel(); }

void LineProcess::Take() {
  const QByteArray data = process_.readAllStandardOutput();
  partial_.append(data.constData(), static_cast<std::size_t>(data.size()));
  // A tail without its newline stays in partial_: "ab\ncd" yields the line "ab" and keeps "cd"
  // until its newline arrives.
  for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
    lines_.push_back(partial_.substr(0, end));
    partial_.erase(0, end + 1);
  }
}

std::optional<std::string> LineProcess::Next(const std::function<bool(const std::string&)>& matches,
                                             std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    Take();
    // Lines that do not match are consumed too, so a later Next never sees them again.
    while (position_ < lines_.size()) {
      const std::string& line = lines_[position_++];
      if (matches(line)) return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // Take has already run in this pass, so lines printed just before the process ended are still
    // matched before this gives up.
    if (left.count() <= 0 || process_.state() == QProcess::NotRunning) return std::nullopt;
    // At most 100 ms per wait, so the deadline and the process's state are checked again often.
    process_.waitForReadyRead(static_cast<int>(std::min<long long>(left.count(), 100)));
  }
}

std::optional<std::string> LineProcess::NextStartingWith(const std::string& prefix,
                                                         std::chrono::milliseconds timeout) {
  return Next(StartsWith(prefix), timeout);
}

const std::vector<std::string>& LineProcess::Lines() {
  // Without an event loop QProcess reads what has arrived only inside a wait.
  if (process_.state() != QProcess::NotRunning) process_.waitForReadyRead(0);
  Take();
  return lines_;
}

std::string LineProcess::Transcript() {
  std::string text;
  for (const std::string& line : Lines()) text += "  | " + line + "\n";
  return text;
}

bool LineProcess::Running() {
  // Without an event loop QProcess notices an end only inside a wait.
  if (process_.state() != QProcess::NotRunning) process_.waitForFinished(0);
  return process_.state() != QProcess::NotRunning;
}

bool LineProcess::Terminate(std::chrono::milliseconds timeout) {
  if (!Running()) return true;
  // Set before the signal, so EndedByItself treats this end as not the process's own.
  terminated_ = true;
  process_.terminate();
  const bool ended = process_.waitForFinished(static_cast<int>(timeout.count()));
  // Collects what the process printed while it was ending.
  Take();
  return ended;
}
