#pragma once

#include <QTemporaryDir>
#include <string>
#include <vector>

class LineProcess;

// A private installation: the built executables copied into a temporary directory with a
// config/ directory beside them, as an installed system has it.
class AgentInstallation {
 public:
  AgentInstallation();

  // Writes a file into config/ (the content as given, byte for byte).
  void PutConfigFile(const std::string& name, const std::string& content);
  void RemoveConfigFile(const std::string& name);
  // Copies the bundled installation data into config/, with the device.txt of a user who has
  // given the first three bundled players to the application keys.
  void PutBundledConfig();

  std::string Directory() const;
  std::string ConfigDirectory() const;
  std::string Executable(const std::string& name) const;

  // Starts the virtual remote serving `socket`, its script read from standard input, with
  // `options` added; true once it listens.
  bool StartRemote(LineProcess& remote, const std::string& socket,
                   const std::vector<std::string>& options = {}) const;
  // Starts the agent with --verbose on the virtual receiver at `socket`, with `runtime` as its
  // runtime directory (where its single-instance lock lives); true once it runs.
  bool StartAgent(LineProcess& agent, const std::string& socket, const std::string& runtime) const;

 private:
  QTemporaryDir directory_;
};

// A map of two players of the test client: Test player (class svplayer; btn1 Ctrl+P, btn2
// Ctrl+Shift+F, btn3 Space, btn4 Left, a repeating button, btn5 Ctrl+Shift+Alt+N) and Other
// player (class svother), CR LF line ends.
extern const std::string kTestPlayersMapping;

// Ends a test's run: the agent (which must still run and end on SIGTERM), the remote, and every
// program the agent started (their command lines name `startedUnder`); prints what the agent said
// when `testFailed`.
void EndAgentRun(LineProcess& agent, LineProcess& remote, const std::string& startedUnder,
                 bool testFailed);

// Waits until the agent says it has connected the virtual receiver at `socket`.
bool AwaitConnected(LineProcess& agent, const std::string& socket);
// Waits until the agent's last word on its link says it is linked (connected, reconnected or
// resumed): presses sent while it is paused (while it starts a program or the setup tool) or
// disconnected reach no agent, as with the real receiver.
bool AwaitLinked(LineProcess& agent);

// Whether `line` is the agent's --verbose line about a button: "NAME (0xCODE): WHAT".
bool IsButtonLine(const std::string& line);
// Whether it is such a line about the mouse keys.
bool IsMouseLine(const std::string& line);
// A button line that is not about the mouse keys: what most tests wait for, while the mouse's
// lines are checked where they are the subject.
bool IsKeyOrVolumeLine(const std::string& line);

struct ProcessOutput {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end (at most 30 s) and collects what it printed; `unset` names
// environment variables the program does not get.
ProcessOutput RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& unset = {});
