#include "AgentFixture.h"
#include "WindowTitles.h"

namespace sv::testing {
namespace {

using Startup = AgentFixture;
using Texts = std::vector<std::string>;

TEST_F(Startup, LoadsTheConfigurationConnectsAndStartsTheTimer) {
  StartOrFail();
  EXPECT_TRUE(sim.messages.shown().empty());
  EXPECT_TRUE(tray.loaded);
  EXPECT_EQ(tray.iconStates, std::vector<bool>{true});
  EXPECT_TRUE(agent.IconShowsConnected());
  EXPECT_TRUE(sim.timer.running());
  EXPECT_EQ(sim.timer.intervalMs(), 50);
  EXPECT_EQ(agent.configuration().programs()[1].map.appClass, "PlayerB");
  EXPECT_EQ(agent.OsCode(), 5);  // the simulated system is Windows XP
}

TEST_F(Startup, ASecondCopyEndsSilently) {
  sim.instances.HoldElsewhere("sonavista");
  EXPECT_FALSE(Start());
  EXPECT_TRUE(sim.messages.shown().empty());
  EXPECT_FALSE(tray.loaded);
}

TEST_F(Startup, EndsWithOneMessageWhenAFileIsMissingOrInvalid) {
  struct Case {
    const char* what;
    std::function<void(AgentBench&)> breakIt;
    Texts messages;
  };
  const Case cases[] = {
      {"no mapping.txt",
       [](auto& f) { f.sim.files.Remove(f.paths.mapFile); },
       {"Control Map file Not Found"}},
      {"no config.ini",
       [](auto& f) { f.sim.files.Remove(f.paths.configIni); },
       {"Invalid Config file"}},
      {"wrong check value",
       [](auto& f) {
         f.sim.files.PutFile(f.paths.configIni, "3\r\n5\r\n2\r\n4\r\n50\r\n200\r\n2\r\n1\r\n");
       },
       {"Invalid Config file"}},
      {"no program",
       [](auto& f) {
         ConfigLines lines;
         lines.programs = 0;
         f.sim.files.PutFile(f.paths.configIni, lines.Text());
       },
       {"Invalid Config file"}},
      {"not a device file",
       [](auto& f) { f.sim.files.PutFile(f.paths.deviceFile, "x\r\n"); },
       {"Invalid Device file"}},
      // An unreadable map counts as a missing one; the other files are refused as invalid.
      {"mapping.txt a FIFO",
       [](auto& f) { f.sim.files.PutSpecialFile(f.paths.mapFile); },
       {"Control Map file Not Found"}},
      {"mapping.txt a directory",
       [](auto& f) { f.sim.files.PutDirectory(f.paths.mapFile); },
       {"Control Map file Not Found"}},
      {"mapping.txt without permission",
       [](auto& f) { f.sim.files.PutUnopenable(f.paths.mapFile, "Permission denied"); },
       {"Control Map file Not Found"}},
      {"mapping.txt too large",
       [](auto& f) {
         f.sim.files.PutFile(f.paths.mapFile, kMapping + std::string(kMapFileSizeLimit, '\r'));
       },
       {"Control Map file Not Found"}},
      {"config.ini a FIFO",
       [](auto& f) { f.sim.files.PutSpecialFile(f.paths.configIni); },
       {"Invalid Config file"}},
      {"device.txt a FIFO",
       [](auto& f) { f.sim.files.PutSpecialFile(f.paths.deviceFile); },
       {"Invalid Device file"}},
  };
  for (const auto& c : cases) {
    AgentBench f;
    c.breakIt(f);
    EXPECT_FALSE(f.agent.Start()) << c.what;
    EXPECT_EQ(f.sim.messages.texts(), c.messages) << c.what;
    for (const auto& shown : f.sim.messages.shown()) EXPECT_EQ(shown.caption, "Sonavista 100");
  }
}

TEST_F(Startup, ARefusedConfigShowsNoTrayIcon) {
  sim.files.Remove(paths.configIni);
  EXPECT_FALSE(Start());
  EXPECT_FALSE(tray.loaded);
  EXPECT_FALSE(sim.timer.running());
}

TEST_F(Startup, AnAbsentReceiverShowsTheNotConnectedIconAndIsNoFailure) {
  sim.hid.Unplug(kReceiver);
  StartOrFail();
  EXPECT_EQ(tray.iconStates, std::vector<bool>{false});
  EXPECT_FALSE(agent.link().IsReceiverConnected());
}

TEST_F(Startup, ATickIntervalOfZeroStartsNoTimer) {
  ConfigLines lines;
  lines.tick = 0;
  sim.files.PutFile(paths.configIni, lines.Text());
  StartOrFail();
  EXPECT_FALSE(sim.timer.running());
  EXPECT_EQ(sim.timer.starts(), 0);
  EXPECT_FALSE(agent.TimerRunning());
}

class FirstRun : public AgentFixture {
 protected:
  FirstRun() { sim.files.Remove(paths.deviceFile); }

  // The setup tool opens its main window when started and closes it after `polls` looks,
  // having saved `device` if given.
  void SetupToolStaysFor(int polls, std::optional<std::string> device) {
    sim.windows.OpensWhenStarted("/opt/sonavista/keyloom",
                                 SimWindow{"keyloom", std::string(kSetupMainWindowTitle)});
    closeAfter = polls;
    savedDevice = std::move(device);
  }

  void WatchPauses() {
    // Each pause is one look at the window list; the tool closes after `closeAfter` of them.
    agentPause = [this] {
      if (pauses != closeAfter) return;
      if (auto window = sim.windows.FindByTitle(kSetupMainWindowTitle)) sim.windows.Close(window);
      if (savedDevice) sim.files.PutFile(paths.deviceFile, *savedDevice);
    };
  }

  int closeAfter = 0;
  std::optional<std::string> savedDevice;
  std::function<void()> agentPause;
  Agent firstRunAgent{sim.platform, tray, tray, AgentHooks{{}, [this](std::chrono::milliseconds) {
                                                             ++pauses;
                                                             if (agentPause) agentPause();
                                                           }}};
};

TEST_F(FirstRun, StartsTheSetupToolAndWaitsWhileItsWindowExists) {
  const std::string device = FormatDeviceFile(
      7, {{{"Player B", "/usr/bin/player-b"}, {"None", "Not Set"}, {"None", "Not Set"}}});
  SetupToolStaysFor(40, device);
  WatchPauses();
  EXPECT_TRUE(firstRunAgent.Start());
  EXPECT_EQ(sim.messages.texts(),
            Texts{"Thanks for using our PC Remote Control, please run setup before use."});
  EXPECT_EQ(sim.processes.starts, Texts{"/opt/sonavista/keyloom"});
  EXPECT_EQ(pauses, 40);
  EXPECT_EQ(firstRunAgent.configuration().mouseSpeed(), 7);
  // The timer and the link were stopped and restarted around the start, and run again.
  EXPECT_TRUE(firstRunAgent.TimerRunning());
  EXPECT_GE(sim.timer.stops(), 1);
}

TEST_F(FirstRun, EndsWithInvalidDeviceFileWhenTheUserSavedNothing) {
  SetupToolStaysFor(3, std::nullopt);
  WatchPauses();
  EXPECT_FALSE(firstRunAgent.Start());
  EXPECT_EQ(sim.messages.texts(),
            (Texts{"Thanks for using our PC Remote Control, please run setup before use.",
                   "Invalid Device file"}));
}

TEST_F(FirstRun, GivesUpWaitingForAWindowThatNeverAppears) {
  // No window is registered for the setup tool: the agent looks for it for a bounded time.
  EXPECT_FALSE(firstRunAgent.Start());
  EXPECT_EQ(pauses, Agent::kSetupWindowAppears / Agent::kSetupWindowPoll);
  EXPECT_EQ(sim.processes.starts, Texts{"/opt/sonavista/keyloom"});
}

TEST_F(FirstRun, WithoutTheSetupToolNothingIsStarted) {
  sim.files.Remove("/opt/sonavista/keyloom");
  EXPECT_FALSE(firstRunAgent.Start());
  EXPECT_TRUE(sim.processes.starts.empty());
}

}  // namespace
}  // namespace sv::testing
