// The real agent's start-up on a private desktop (scripts/with-test-services.sh): the first run's
// wait for the setup tool, and the ending signals while start-up shows a message or waits. The
// setup tool is a stand-in: a test client whose window carries the setup tool's title.
//
// The agent's message boxes are its windows titled "Sonavista 100"; the test closes them with
// Return, as a user would.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "AgentInstallation.h"
#include "BuildVersion.h"
#include "DesktopProbe.h"
#include "LineProcess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kMessageTitle[] = "Sonavista 100";
constexpr char kSetupWindowTitle[] = "Sonavista - Device Setup V" SV_VERSION;

enum class SetupTool { Missing, NotExecutable, OpensItsWindow };

class StartUpE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(install_.Executable("sonavista")));
    install_.PutBundledConfig();
    install_.RemoveConfigFile("device.txt");  // the first run
    fs::remove(SetupPath());                  // each test says which setup tool there is
    fs::create_directory(Logs());
    fs::create_directory(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_TRUE(install_.StartRemote(remote_, Socket())) << remote_.Transcript();
  }

  void TearDown() override {
    remote_.Terminate();
    for (pid_t pid : ProcessesWith(Logs() + "/")) kill(pid, SIGTERM);
    EXPECT_TRUE(WaitUntil([&] { return ProcessesWith(Logs() + "/").empty(); }));
  }

  std::string Dir() const { return install_.Directory(); }
  std::string Logs() const { return Dir() + "/logs"; }
  std::string Runtime() const { return Dir() + "/runtime"; }
  std::string Socket() const { return Dir() + "/receiver"; }
  std::string SetupPath() const { return install_.Executable("keyloom"); }

  void PutSetupTool(SetupTool tool) {
    fs::remove(SetupPath());
    if (tool == SetupTool::Missing) return;
    std::ofstream(SetupPath()) << "#!/bin/sh\nexec '" << SV_TEST_CLIENT << "' keyloom '"
                               << kSetupWindowTitle << "' '" << Logs() << "/keyloom.$$.log'\n";
    fs::permissions(SetupPath(), tool == SetupTool::NotExecutable
                                     ? fs::perms::owner_read | fs::perms::owner_write
                                     : fs::perms::owner_all);
  }

  // Writes device.txt as the setup tool saves it: whole, under its name at once.
  void SaveDevice() {
    install_.PutConfigFile("device.txt.new",
                           "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = "
                           "5\r\n\r\nApp_Name = None\r\nNot Set\r\nApp_Name = None\r\nNot "
                           "Set\r\nApp_Name = None\r\nNot Set\r\n\r\n- END -\r\n");
    fs::rename(install_.ConfigDirectory() + "/device.txt.new",
               install_.ConfigDirectory() + "/device.txt");
  }

  bool StartAgent(LineProcess& agent) { return install_.StartAgent(agent, Socket(), Runtime()); }

  // The agent's message box other than `shown`, once it is on the screen; 0 when none came.
  static unsigned long NextMessageBox(LineProcess& agent, unsigned long shown = 0) {
    unsigned long found = 0;
    WaitUntil([&] {
      for (unsigned long box : desktop::WindowsTitled(kMessageTitle, agent.Pid())) {
        if (box != shown) found = box;
      }
      return found != 0 || !agent.Running();
    });
    return found;
  }

  // Starts the agent and closes the first-run message; the message box, or 0.
  unsigned long PassFirstRunMessage(LineProcess& agent) {
    EXPECT_TRUE(StartAgent(agent));
    const unsigned long welcome = NextMessageBox(agent);
    EXPECT_NE(welcome, 0u) << "no first-run message\n" << agent.Transcript();
    if (welcome != 0) {
      EXPECT_TRUE(desktop::TypeKey(welcome, "Return"));
    }
    return welcome;
  }

  std::size_t SetupToolsRunning() { return ProcessesWith(Logs() + "/keyloom.").size(); }

  AgentInstallation install_;
  LineProcess remote_;
};

TEST_F(StartUpE2E, TheFirstRunGoesOnAtOnceWhenTheSetupToolCannotBeStarted) {
  struct Case {
    const char* name;
    SetupTool tool;
    const char* reason;
  };
  const Case cases[] = {
      {"no setup tool", SetupTool::Missing, "no such file"},
      {"a setup tool that is not executable", SetupTool::NotExecutable, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutSetupTool(c.tool);
    LineProcess agent;
    const unsigned long welcome = PassFirstRunMessage(agent);
    ASSERT_NE(welcome, 0u);
    EXPECT_TRUE(
        agent.Next(Is("sonavista: cannot start " + SetupPath() + ": " + c.reason)).has_value())
        << agent.Transcript();
    // Without device.txt the start-up ends with its message, without waiting for a window.
    const unsigned long invalid = NextMessageBox(agent, welcome);
    ASSERT_NE(invalid, 0u) << "no message after the first-run message\n" << agent.Transcript();
    EXPECT_TRUE(agent.Next(Is("warning: Invalid Device file")).has_value()) << agent.Transcript();
    EXPECT_TRUE(desktop::TypeKey(invalid, "Return"));
    // Standard error says why beside the message's own text.
    EXPECT_TRUE(agent
                    .Next(Is("sonavista: Invalid Device file: cannot open " +
                             fs::canonical(install_.ConfigDirectory()).string() +
                             "/device.txt: No such file or directory"))
                    .has_value())
        << agent.Transcript();
    EXPECT_TRUE(WaitUntil([&] { return !agent.Running(); })) << "it did not end";
    EXPECT_EQ(agent.ExitCode(), 1);
  }
}

TEST_F(StartUpE2E, TheFirstRunWaitsWhileTheSetupToolsWindowIsOpen) {
  PutSetupTool(SetupTool::OpensItsWindow);
  LineProcess agent;
  ASSERT_NE(PassFirstRunMessage(agent), 0u);
  // The link is paused around the start, then for the wait, so that nothing pressed while the
  // user works in the setup tool acts afterwards; a pause is never told as a disconnect.
  ASSERT_TRUE(agent
                  .Next([](const std::string& line) {
                    return line.rfind("receiver paused while starting ", 0) == 0 &&
                           line.ends_with("/keyloom");
                  })
                  .has_value())
      << agent.Transcript();
  ASSERT_TRUE(agent.Next(Is("receiver resumed")).has_value()) << agent.Transcript();
  ASSERT_TRUE(agent.Next(Is("receiver paused while the setup tool is open")).has_value())
      << agent.Transcript();
  ASSERT_TRUE(agent.Next(Is("waiting until the setup tool's window closes")).has_value())
      << agent.Transcript();
  // The user saves the setup only now: an agent that went on without waiting has found no
  // device.txt and ended with its message.
  SaveDevice();
  for (pid_t pid : ProcessesWith(Logs() + "/keyloom.")) kill(pid, SIGTERM);
  ASSERT_TRUE(WaitUntil([] { return !desktop::WindowTitled(kSetupWindowTitle); }));

  ASSERT_TRUE(agent.Next(Is("receiver resumed")).has_value()) << agent.Transcript();
  // The press acts, whatever volume the tests before left on the shared sound server.
  remote_.Write("press voldown\n");
  EXPECT_EQ(agent.Next(IsButtonLine)
                .value_or("(no button line in time)")
                .rfind("volume down (0x03000001): ", 0),
            0u)
      << agent.Transcript();
  for (const auto& line : agent.Lines()) {
    EXPECT_EQ(line.rfind("receiver disconnected", 0), std::string::npos) << line;
  }
  EXPECT_TRUE(desktop::WindowsTitled(kMessageTitle, agent.Pid()).empty());
  EXPECT_TRUE(agent.Terminate());
}

// An ending signal at any point of start-up ends the agent as the tray menu's Exit does: the
// receiver closes, the exit is clean, and the next start is not taken for a second copy.
TEST_F(StartUpE2E, AnEndingSignalDuringStartUpEndsItCleanly) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<bool(LineProcess&)> reach;  // brings the agent to the point of the signal
  };
  const Case cases[] = {
      {"in the first-run message",
       [this] {
         install_.RemoveConfigFile("device.txt");
         PutSetupTool(SetupTool::Missing);
       },
       [](LineProcess& agent) { return NextMessageBox(agent) != 0; }},
      {"in the message about an invalid device.txt",
       [this] { install_.PutConfigFile("device.txt", "x\r\n"); },
       [](LineProcess& agent) { return NextMessageBox(agent) != 0; }},
      {"while the first run waits for the setup tool",
       [this] {
         install_.RemoveConfigFile("device.txt");
         PutSetupTool(SetupTool::OpensItsWindow);
       },
       [this](LineProcess& agent) {
         const unsigned long welcome = NextMessageBox(agent);
         return welcome != 0 && desktop::TypeKey(welcome, "Return") &&
                WaitUntil([] { return desktop::WindowTitled(kSetupWindowTitle); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    LineProcess agent;
    ASSERT_TRUE(StartAgent(agent));
    ASSERT_TRUE(agent.Next(Is("receiver connected: " + Socket())).has_value())
        << agent.Transcript();
    ASSERT_TRUE(c.reach(agent)) << agent.Transcript();

    EXPECT_TRUE(agent.Terminate()) << "still running after SIGTERM\n" << agent.Transcript();
    EXPECT_TRUE(agent.ExitedNormally());
    EXPECT_EQ(agent.ExitCode(), 0);
    // The link ends closed: by the ending itself, or already by the wait's pause.
    const auto& lines = agent.Lines();
    const auto lastLinkLine = std::find_if(lines.rbegin(), lines.rend(), [](const auto& line) {
      return line.rfind("receiver ", 0) == 0;
    });
    ASSERT_NE(lastLinkLine, lines.rend()) << agent.Transcript();
    EXPECT_TRUE(*lastLinkLine == "receiver disconnected: closed" ||
                *lastLinkLine == "receiver paused while the setup tool is open")
        << agent.Transcript();

    // Started again, it reaches the same point.
    for (pid_t pid : ProcessesWith(Logs() + "/keyloom.")) kill(pid, SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return SetupToolsRunning() == 0; }));
    LineProcess next;
    ASSERT_TRUE(StartAgent(next));
    EXPECT_TRUE(c.reach(next)) << "the next start did not get as far\n" << next.Transcript();
    EXPECT_TRUE(next.Terminate());
    EXPECT_EQ(next.ExitCode(), 0);
    for (pid_t pid : ProcessesWith(Logs() + "/keyloom.")) kill(pid, SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return SetupToolsRunning() == 0; }));
  }
}

}  // namespace
