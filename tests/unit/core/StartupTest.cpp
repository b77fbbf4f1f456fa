/*
 * Tests the agent's start-up from the outside, with files, windows, message boxes, processes and
 * pauses all simulated by `sim`. Each case arranges the simulation first and then calls Start,
 * because Start reads every file and starts the timer and receiver itself. Cases that need a clean
 * agent per row build their own AgentBench instead of reusing the fixture. The suites cover a
 * normal start, a second copy, refused files, an installation that cannot be written, the first
 * run that launches the setup tool and waits for its window, and an unload of the tray form in the
 * middle of start-up.
 */
#include "AgentFixture.h"
#include "WindowTitles.h"

namespace sv::testing {
namespace {

using Startup = AgentFixture;
using Texts = std::vector<std::string>;

// The fixture's default files pass. One icon state (connected) is recorded, and the timer runs at
// 50 ms.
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

TEST_F(Startup, ASecondCopyEndsWithoutAMessageBoxAndSaysWhoRuns) {
  // Another process holds the instance name. Start fails with a notice that names its pid, and no
  // box or tray appears.
  sim.instances.HoldElsewhere("sonavista");
  EXPECT_FALSE(Start());
  EXPECT_TRUE(sim.messages.shown().empty());
  EXPECT_FALSE(tray.loaded);
  EXPECT_EQ(notices, Texts{"already running (pid 4242)"});
}

// Every row uses its own AgentBench so that no file or message carries over between rows. Each
// broken file ends start-up with exactly one box.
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
         // The whole file is refused, with the same message as a missing config.ini.
         f.sim.files.PutFile(f.paths.configIni, "3\r\n5\r\n2\r\n4\r\n50\r\n200\r\n2\r\n1\r\n");
       },
       {"Invalid Config file"}},
      {"no program",
       [](auto& f) {
         ConfigLines lines;
         // A configuration with zero programs is refused.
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
         // Appending kMapFileSizeLimit characters to a valid map puts it over the limit by the
         // map's own length. A file whose start is valid is still refused.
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
    // Every box shown carries this caption.
    for (const auto& shown : f.sim.messages.shown()) EXPECT_EQ(shown.caption, "Sonavista 100");
  }
}

TEST_F(Startup, ARefusedConfigShowsNoTrayIcon) {
  sim.files.Remove(paths.configIni);
  // With the configuration refused, start-up stops before the tray form loads and before the timer
  // starts.
  EXPECT_FALSE(Start());
  EXPECT_FALSE(tray.loaded);
  EXPECT_FALSE(sim.timer.running());
}

TEST_F(Startup, AnAbsentReceiverShowsTheNotConnectedIconAndIsNoFailure) {
  // A missing receiver still lets start-up succeed. The only icon state recorded is not connected.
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
  // A starts() count of zero shows the timer was never started, not even briefly.
  EXPECT_EQ(sim.timer.starts(), 0);
  EXPECT_FALSE(agent.TimerRunning());
}

// An installation owned by the administrator: each user runs on a copy of their own, made from
// the installed files at the first start.
class ReadOnlyInstallation : public AgentFixture {
 protected:
  // This runs before each test body. Making the installation directory read-only means the agent
  // cannot write next to its installed files.
  ReadOnlyInstallation() { sim.files.PutReadOnlyDirectory(paths.directory); }

  // The per-user directory the agent is expected to copy the configuration into and then run from.
  const ConfigPaths userCopy = ConfigPaths::In("/home/user/.config/sonavista");
};

TEST_F(ReadOnlyInstallation, TheAgentRunsOnTheUsersOwnCopy) {
  ASSERT_TRUE(agent.Start()) << ::testing::PrintToString(sim.messages.texts());
  EXPECT_EQ(agent.configuration().paths().directory, userCopy.directory);
  // The copy holds the installed map byte for byte, and config.ini likewise.
  EXPECT_EQ(sim.files.Content(userCopy.mapFile), kMapping);
  EXPECT_EQ(sim.files.Content(userCopy.configIni), sim.files.Content(paths.configIni));
  EXPECT_EQ(agent.configuration().programs()[1].path, "/usr/bin/player-b");
  EXPECT_TRUE(notices.empty());
}

TEST_F(ReadOnlyInstallation, ACopyThatCannotBeMadeIsSaidBeforeTheMissingFile) {
  // A read-only home makes the copy impossible. The reason comes as a notice with the path, and
  // start-up still ends with the map message.
  sim.files.PutReadOnlyDirectory("/home/user");
  EXPECT_FALSE(agent.Start());
  EXPECT_EQ(notices, Texts{"cannot make your copy of the configuration: cannot make directory "
                           "/home/user/.config/sonavista: Permission denied"});
  EXPECT_EQ(sim.messages.texts(), Texts{"Control Map file Not Found"});
}

inline constexpr char kSetupTool[] = "/opt/sonavista/keyloom";

class FirstRun : public AgentFixture {
 protected:
  // Removing device.txt makes every FirstRun test a first run.
  FirstRun() { sim.files.Remove(paths.deviceFile); }

  void SetupToolOpensItsWindow() {
    // Registers a main window that appears as soon as the setup tool is started.
    sim.windows.OpensWhenStarted(kSetupTool,
                                 SimWindow{"keyloom", std::string(kSetupMainWindowTitle)});
  }

  // The setup tool opens its main window when started; the user closes it during the agent's
  // `looks`th pause, having saved `device` if given. What the agent runs meanwhile is noted.
  void SetupToolStaysFor(int looks, std::optional<std::string> device) {
    SetupToolOpensItsWindow();
    sim.pause.WhilePaused([this, looks, device] {
      // This flag is an OR across every pause, so a single pause with the timer running or the
      // receiver open makes it true.
      tickedOrReadWhileWaiting |= sim.timer.running() || agent.link().IsReceiverConnected();
      // Every pause except the looks-th returns here. With looks 40, the window closes on pause
      // 40, so count() ends at 40.
      if (sim.pause.count() != looks) return;
      // FindByTitle can return nothing, for example if the window is already gone, and then
      // nothing is closed.
      if (auto window = sim.windows.FindByTitle(kSetupMainWindowTitle)) sim.windows.Close(window);
      // The device file is written in the same pause that closes the window, so it already exists
      // when the wait ends and the agent reads it.
      if (device) sim.files.PutFile(paths.deviceFile, *device);
    });
  }

  bool tickedOrReadWhileWaiting = false;
};

TEST_F(FirstRun, StartsTheSetupToolAndWaitsWhileItsWindowExists) {
  const std::string device = FormatDeviceFile(
      7, {{{"Player B", "/usr/bin/player-b"}, {"None", "Not Set"}, {"None", "Not Set"}}});
  SetupToolStaysFor(40, device);
  EXPECT_TRUE(Start());
  EXPECT_EQ(sim.messages.texts(),
            Texts{"Thanks for using our PC Remote Control, please run setup before use."});
  EXPECT_EQ(sim.processes.starts, Texts{kSetupTool});
  EXPECT_EQ(sim.pause.count(), 40);
  // The total wait is the pause count times the poll interval, here 40 × kSetupWindowPoll.
  EXPECT_EQ(sim.pause.total(), 40 * Agent::kSetupWindowPoll);
  EXPECT_EQ(agent.configuration().mouseSpeed(), 7);
  // No tick and no read during the wait; afterwards both run again.
  EXPECT_FALSE(tickedOrReadWhileWaiting);
  EXPECT_TRUE(agent.TimerRunning());
  EXPECT_TRUE(agent.link().IsReceiverConnected());
  // One tick after start-up keeps the receiver link that start-up opened.
  IdleTick();
  EXPECT_TRUE(agent.link().IsReceiverConnected());
}

TEST_F(FirstRun, EndsWithInvalidDeviceFileWhenTheUserSavedNothing) {
  // The window closes on the third pause with no file saved, so device.txt is still missing
  // afterwards.
  SetupToolStaysFor(3, std::nullopt);
  EXPECT_FALSE(Start());
  EXPECT_EQ(sim.messages.texts(),
            (Texts{"Thanks for using our PC Remote Control, please run setup before use.",
                   "Invalid Device file"}));
}

TEST_F(FirstRun, GivesUpWaitingForAWindowThatNeverAppears) {
  // No window is registered for the setup tool: the agent looks for it for a bounded time.
  EXPECT_FALSE(Start());
  // With no window ever registered, the agent waits exactly kSetupWindowAppears and stops looking.
  EXPECT_EQ(sim.pause.total(), Agent::kSetupWindowAppears);
  EXPECT_EQ(sim.processes.starts, Texts{kSetupTool});
}

// When the tool is missing or fails to start, the agent does not pause at all. A notice gives the
// reason, and the device file is refused afterwards.
TEST_F(FirstRun, WithoutAStartedSetupToolItGoesOnAtOnceAndSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(AgentBench&)> breakIt;
    Texts starts;
    Texts notices;
  };
  const Case cases[] = {
      {"no setup tool",
       [](auto& f) { f.sim.files.Remove(kSetupTool); },
       {},
       {"cannot start /opt/sonavista/keyloom: no such file"}},
      {"a setup tool that does not start",
       [](auto& f) { f.sim.processes.failure = "Permission denied"; },
       {kSetupTool},
       {"cannot start /opt/sonavista/keyloom: Permission denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentBench f;
    f.sim.files.Remove(f.paths.deviceFile);
    c.breakIt(f);
    EXPECT_FALSE(f.Start());
    EXPECT_EQ(f.sim.pause.count(), 0);
    EXPECT_EQ(f.sim.processes.starts, c.starts);
    EXPECT_EQ(f.notices, c.notices);
    EXPECT_EQ(f.sim.messages.texts(),
              (Texts{"Thanks for using our PC Remote Control, please run setup before use.",
                     "Invalid Device file"}));
  }
}

// Exit or an ending signal unloads the tray form; start-up, held in a message or the wait while
// it happens, goes no further.
TEST_F(Startup, GoesNoFurtherOnceTheTrayFormIsUnloaded) {
  struct Case {
    const char* name;
    std::function<void(AgentBench&)> unloadDuringIt;
    Texts messages;
  };
  auto unloadInMessage = [](AgentBench& f) {
    // Every box shown unloads the tray form, so start-up has to stop after the first one it shows.
    f.sim.messages.WhileShown([&f] { f.tray.unloaded = true; });
  };
  const Case cases[] = {
      {"in the first-run message",
       unloadInMessage,
       {"Thanks for using our PC Remote Control, please run setup before use."}},
      {"in a message after which start-up would go on (mapping.txt's first line is wrong)",
       [unloadInMessage](AgentBench& f) {
         // A valid device file takes start-up past the first run to the map. The bad map warns
         // once per program entry, and its three entries give three boxes.
         f.WriteDevice(
             {{{"Player A", "/usr/bin/player-a"}, {"None", "Not Set"}, {"None", "Not Set"}}});
         f.sim.files.PutFile(f.paths.mapFile, "Not a map\r\n");
         unloadInMessage(f);
       },
       {"Control Map file Not Found", "Control Map file Not Found", "Control Map file Not Found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentBench f;
    f.sim.files.Remove(f.paths.deviceFile);
    c.unloadDuringIt(f);
    EXPECT_FALSE(f.Start());
    EXPECT_EQ(f.sim.messages.texts(), c.messages);
    // No process start shows that the setup tool was never launched once the form was unloaded.
    EXPECT_TRUE(f.sim.processes.starts.empty());
  }
}

TEST_F(FirstRun, AWaitEndedByTheUnloadOpensNeitherTimerNorReceiverAgain) {
  SetupToolOpensItsWindow();
  // The form unloads during the first pause of the wait for the tool's window.
  sim.pause.WhilePaused([this] { tray.unloaded = true; });
  EXPECT_FALSE(Start());
  EXPECT_EQ(sim.pause.count(), 1);
  EXPECT_EQ(sim.messages.texts(),
            Texts{"Thanks for using our PC Remote Control, please run setup before use."});
  // An unload that ends the wait leaves both the timer and the receiver closed.
  EXPECT_FALSE(agent.TimerRunning());
  EXPECT_FALSE(agent.link().IsReceiverConnected());
}

}  // namespace
}  // namespace sv::testing
