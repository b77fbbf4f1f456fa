/*
 * Builds a throwaway installation for the end-to-end tests and drives the programs in it. The
 * constructor copies whichever built programs exist into a temporary directory that has a config
 * subdirectory. Config files are then written there, one at a time or from the bundled set.
 * StartRemote has to succeed before StartAgent, because the agent is pointed at the socket the
 * remote reports listening on. AwaitConnected and AwaitLinked then read the agent's verbose lines,
 * the line predicates sort those lines into button, mouse and key-or-volume lines, and EndAgentRun
 * stops the agent, the remote and whatever was started under a log prefix.
 */
#include "AgentInstallation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <iostream>
#include <stdexcept>

#include "LineProcess.h"
#include "SessionUser.h"

// The test player's five action codes are the key strokes the agent names in its lines for program
// buttons 0 to 4, for example "key stroke 00001150 to svplayer".
const std::string kTestPlayersMapping =
    "Multi-Media Control Map File\r\n\r\n"
    "000App_Name = Test player\r\nApp_Class = svplayer\r\nApp_File = svplayer\r\n"
    "Play_ACTION = 00001150\r\nFull_ACTION = 00101146\r\nPause_ACTION = 00000020\r\n"
    "Back_ACTION = 00000025\r\nNext_ACTION = 1011124e\r\n\r\n"
    "001App_Name = Other player\r\nApp_Class = svother\r\nApp_File = svother\r\n"
    "Play_ACTION = 00000020\r\nFull_ACTION = 00000046\r\nPause_ACTION = 00000050\r\n"
    "Back_ACTION = 00000025\r\nNext_ACTION = 00000027\r\n\r\n- END -\r\n";

AgentInstallation::AgentInstallation() {
  QDir(directory_.path()).mkpath("config");
  for (const char* program : {"sonavista", "keyloom", "sonavista-remote"}) {
    QString built = QString(SV_BIN_DIR) + "/" + program;
    // A program that was not built is skipped without error, so a test that needs it fails later,
    // when it tries to start it.
    if (QFile::exists(built)) QFile::copy(built, QString::fromStdString(Executable(program)));
  }
}

void AgentInstallation::PutConfigFile(const std::string& name, const std::string& content) {
  QFile file(QString::fromStdString(ConfigDirectory() + "/" + name));
  // Truncate keeps a shorter new content from leaving the tail of the old file behind. Throwing
  // stops a test from going on against a stale config.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw std::runtime_error("cannot write " + name);
  }
  file.write(content.data(), static_cast<qint64>(content.size()));
}

void AgentInstallation::RemoveConfigFile(const std::string& name) {
  QFile::remove(QString::fromStdString(ConfigDirectory() + "/" + name));
}

void AgentInstallation::PutBundledConfig() {
  QDir bundled(QString(SV_SOURCE_DIR) + "/data/config");
  for (const QString& name : bundled.entryList(QDir::Files)) {
    // QFile::copy does not overwrite an existing file, so a bundled file never replaces one
    // already put under the same name.
    QFile::copy(bundled.filePath(name), QString::fromStdString(ConfigDirectory()) + "/" + name);
  }
  // What the setup tool's Ok writes when the first three bundled players are chosen.
  PutConfigFile("device.txt",
                "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = 5\r\n\r\n"
                "App_Name = VLC media player\r\n/usr/bin/vlc\r\nApp_Name = mpv\r\n/usr/bin/mpv\r\n"
                "App_Name = Rhythmbox\r\n/usr/bin/rhythmbox\r\n\r\n- END -\r\n");
}

std::string AgentInstallation::Directory() const { return directory_.path().toStdString(); }

std::string AgentInstallation::ConfigDirectory() const { return Directory() + "/config"; }

std::string AgentInstallation::Executable(const std::string& name) const {
  return Directory() + "/" + name;
}

bool AgentInstallation::StartRemote(LineProcess& remote, const std::string& socket,
                                    const std::vector<std::string>& options) const {
  std::vector<std::string> arguments = {"--socket", socket, "--script", "-"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const std::string listening = "listening on " + socket;
  // Returns true only once the remote has said it listens, so the socket exists before an agent is
  // pointed at it.
  return remote.Start(Executable("sonavista-remote"), arguments) &&
         remote.Next([&](const std::string& line) { return line == listening; }).has_value();
}

bool AgentInstallation::StartAgent(LineProcess& agent, const std::string& socket,
                                   const std::string& runtime) const {
  // Each agent gets the runtime directory it is given, which lets a test start a second copy under
  // another directory.
  std::vector<std::pair<std::string, std::string>> environment = {{"XDG_RUNTIME_DIR", runtime}};
  // A Wayland display named relative to the session's runtime directory is not in the agent's.
  if (const std::string wayland = WaylandSocket(); !wayland.empty()) {
    environment.emplace_back("WAYLAND_DISPLAY", wayland);
  }
  return agent.Start(Executable("sonavista"), {"--virtual-receiver", socket, "--verbose"},
                     environment);
}

void EndAgentRun(LineProcess& agent, LineProcess& remote, const std::string& startedUnder,
                 bool testFailed) {
  // Checked before Terminate, because an agent that already quit would make the SIGTERM check
  // meaningless.
  EXPECT_FALSE(agent.EndedByItself()) << "the agent ended by itself";
  EXPECT_TRUE(agent.Terminate()) << "the agent did not end on SIGTERM";
  remote.Terminate();
  // The programs the agent started run on their own.
  for (pid_t pid : ProcessesWith(startedUnder)) kill(pid, SIGTERM);
  // Waits until no process whose command line carries the prefix is left.
  EXPECT_TRUE(WaitUntil([&] { return ProcessesWith(startedUnder).empty(); }));
  if (testFailed) std::cerr << "agent said:\n" << agent.Transcript();
}

bool AwaitConnected(LineProcess& agent, const std::string& socket) {
  const std::string connected = "receiver connected: " + socket;
  return agent.Next([&](const std::string& line) { return line == connected; }).has_value();
}

bool AwaitLinked(LineProcess& agent) {
  auto startsWith = [](const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
  };
  // Scans from the newest line back, so the latest link line decides. With "receiver connected: s"
  // followed by "receiver paused while starting x", the result is false until "receiver resumed"
  // arrives, or until 20 seconds pass.
  return WaitUntil(
      [&] {
        const auto& lines = agent.Lines();
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
          if (*line == "receiver resumed" || startsWith(*line, "receiver connected: ") ||
              startsWith(*line, "receiver reconnected: ")) {
            return true;
          }
          if (startsWith(*line, "receiver paused ") ||
              startsWith(*line, "receiver disconnected: ")) {
            return false;
          }
        }
        return false;
      },
      std::chrono::seconds(20));
}

bool IsButtonLine(const std::string& line) {
  // "volume up (0x03000000): " and "program button 0 (0x02000000): " match, the number being
  // optional. "receiver connected: " does not match.
  static const QRegularExpression kButtonLine("^[a-z]+( [a-z]+)*( [0-9]+)? \\(0x[0-9A-F]{8}\\): ");
  return kButtonLine.match(QString::fromStdString(line)).hasMatch();
}

bool IsMouseLine(const std::string& line) {
  // Only these four prefixes count as mouse lines, and the line must also have the button-line
  // shape.
  for (const char* name : {"mouse move (", "left button (", "right button (", "mouse report ("}) {
    if (line.rfind(name, 0) == 0) return IsButtonLine(line);
  }
  return false;
}

bool IsKeyOrVolumeLine(const std::string& line) { return IsButtonLine(line) && !IsMouseLine(line); }

ProcessOutput RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& unset) {
  QStringList args;
  for (const auto& argument : arguments) args << QString::fromStdString(argument);
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& name : unset) environment.remove(QString::fromStdString(name));
  process.setProcessEnvironment(environment);
  process.start(QString::fromStdString(program), args);
  ProcessOutput output;
  // After 30 seconds the process is killed and reaped. The exit code keeps its default, and err
  // says why.
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    output.err = "did not finish: " + process.errorString().toStdString();
    return output;
  }
  // A crash reports -1 rather than whatever exit code Qt holds.
  output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  output.out = process.readAllStandardOutput().toStdString();
  output.err = process.readAllStandardError().toStdString();
  return output;
}
