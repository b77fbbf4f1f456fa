#include <functional>

#include "AgentFixture.h"

namespace sv::testing {
namespace {

using TickLoop = AgentFixture;

TEST_F(TickLoop, APluggedInReceiverConnectsOnTheNextTickAndTheIconFollows51TicksLater) {
  sim.hid.Unplug(kReceiver);
  StartOrFail();
  sim.hid.Plug(kReceiver, kReceiverIds);
  IdleTick();  // connects, and raises the change: the first tick counted
  EXPECT_TRUE(agent.link().IsReceiverConnected());
  for (int tick = 2; tick <= 51; ++tick) IdleTick();
  EXPECT_EQ(tray.iconStates, std::vector<bool>{false});
  IdleTick();  // the 52nd tick counted from the one that raised the change
  EXPECT_EQ(tray.iconStates, (std::vector<bool>{false, true}));
  EXPECT_TRUE(agent.IconShowsConnected());
  EXPECT_FALSE(agent.IconChangePending());
}

TEST_F(TickLoop, ALinkThatDropsAndReturnsWithinTheDelayKeepsTheIconAndTheCount) {
  StartOrFail();
  sim.hid.Find(kReceiver)->readFault = HidReadOutcome::TimedOut;
  IdleTick();  // the read times out: the link closes
  EXPECT_FALSE(agent.link().IsReceiverConnected());
  sim.hid.Find(kReceiver)->readFault.reset();
  for (int tick = 0; tick < 10; ++tick) IdleTick();  // reconnects on the first of them
  EXPECT_TRUE(agent.link().IsReceiverConnected());
  EXPECT_FALSE(agent.IconChangePending());
  EXPECT_EQ(tray.iconStates, std::vector<bool>{true});

  // The second drop finishes the count where the first left it: sooner than 51 ticks.
  sim.hid.Unplug(kReceiver);
  int ticks = 0;
  while (tray.iconStates.size() == 1 && ticks < 100) {
    IdleTick();
    ++ticks;
  }
  EXPECT_LT(ticks, 52);
  EXPECT_EQ(tray.iconStates.back(), false);
}

TEST_F(TickLoop, AFailedReadClosesTheLinkAndDispatchesNothingHeld) {
  StartOrFail();
  Tick(0x42);  // left button down
  EXPECT_TRUE(agent.dispatcher().mouse().LeftHeld());
  sim.hid.Find(kReceiver)->readFault = HidReadOutcome::Failed;
  IdleTick();
  EXPECT_FALSE(agent.link().IsReceiverConnected());
  // The same tick still dispatched code 0, which released the button.
  EXPECT_FALSE(agent.dispatcher().mouse().LeftHeld());
  EXPECT_EQ(PreviousCode(), 0u);
}

// No report that could release the button comes through a closed link, so the close releases it.
TEST_F(TickLoop, ASuspendReleasesAHeldMouseButton) {
  StartOrFail();
  Tick(0x42);  // left button down
  ASSERT_TRUE(agent.dispatcher().mouse().LeftHeld());
  agent.OnSuspend();
  EXPECT_FALSE(agent.dispatcher().mouse().LeftHeld());
  sim.hid.Unplug(kReceiver);  // gone over the sleep
  agent.OnResume();
  IdleTick();
  EXPECT_FALSE(agent.dispatcher().mouse().LeftHeld());
}

TEST_F(TickLoop, TicksNeverOverlapAndOneThatCameDuringTheReadRunsWhenItEnds) {
  StartOrFail();
  sim.hid.Find(kReceiver)->holdsReads = true;
  ASSERT_TRUE(sim.timer.Fire());  // begins the read
  EXPECT_TRUE(sim.timer.held());
  sim.hid.QueueReport(kReceiver, {0, 0x42, 0, 0});
  sim.hid.QueueReport(kReceiver, {0, 0x00, 0, 0});
  for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(sim.timer.Fire());  // while it waits
  EXPECT_FALSE(agent.dispatcher().mouse().LeftHeld());

  // The report acts when it arrives; then one tick runs for the three that fell due meanwhile.
  ASSERT_TRUE(sim.hid.AnswerHeldRead());
  EXPECT_TRUE(agent.dispatcher().mouse().LeftHeld());
  EXPECT_TRUE(sim.timer.held());  // that tick's read waits in turn
  ASSERT_TRUE(sim.hid.AnswerHeldRead());
  EXPECT_FALSE(agent.dispatcher().mouse().LeftHeld());
  EXPECT_FALSE(sim.hid.ReadHeld());
  EXPECT_FALSE(sim.timer.held());
  EXPECT_TRUE(sim.hid.Find(kReceiver)->reports.empty());

  // A report that comes before the next tick fell due leaves that tick to the timer.
  ASSERT_TRUE(sim.timer.Fire());
  sim.hid.QueueReport(kReceiver, {0, 0x42, 0, 0});
  ASSERT_TRUE(sim.hid.AnswerHeldRead());
  EXPECT_TRUE(agent.dispatcher().mouse().LeftHeld());
  EXPECT_FALSE(sim.hid.ReadHeld());
  EXPECT_FALSE(sim.timer.held());
  ASSERT_TRUE(sim.timer.Fire());
  EXPECT_TRUE(sim.hid.ReadHeld());
}

TEST_F(TickLoop, SuspendDropsTheReadThatWaitsAndTheNextTickAfterResumeReadsAgain) {
  StartOrFail();
  sim.hid.Find(kReceiver)->holdsReads = true;
  sim.hid.QueueReport(kReceiver, {0, 0x30, 0, 0});  // volume up
  ASSERT_TRUE(sim.timer.Fire());
  agent.OnSuspend();
  EXPECT_FALSE(sim.hid.AnswerHeldRead());
  EXPECT_EQ(sim.hid.OpenDevices(), 0);
  agent.OnResume();
  EXPECT_FALSE(sim.timer.held());
  ASSERT_TRUE(sim.timer.Fire());  // reconnects
  ASSERT_TRUE(sim.timer.Fire());  // reads
  ASSERT_TRUE(sim.hid.AnswerHeldRead());
  EXPECT_EQ(PreviousCode(), 0x03000000u);
}

// A tick's deferred half (a reload, a button's action) that the event loop reaches only after the
// ticks were stopped (a suspend, the first run's wait for the setup tool) does not run late:
// it would open the receiver the pause closed, or act on a button pressed before it.
TEST_F(TickLoop, ADeferredStepThatComesAfterTheTicksStoppedDoesNothing) {
  StartOrFail();
  sim.timer.stepsWaitForTheLoop = true;
  WriteDevice({{{"Player B", "/usr/bin/player-b"}, {"None", "Not Set"}, {"None", "Not Set"}}}, 9);
  ASSERT_TRUE(sim.timer.Fire());  // sees the change: the reload is deferred
  agent.OnSuspend();
  ASSERT_TRUE(sim.timer.RunDeferredSteps());
  EXPECT_FALSE(agent.link().IsReceiverConnected());
  EXPECT_EQ(sim.hid.OpenDevices(), 0);
  // The change is not lost: the first tick after the resume reloads it.
  agent.OnResume();
  ASSERT_TRUE(sim.timer.Fire());
  ASSERT_TRUE(sim.timer.RunDeferredSteps());
  EXPECT_EQ(agent.configuration().mouseSpeed(), 9);

  ASSERT_TRUE(sim.timer.Fire());  // connects
  ASSERT_TRUE(agent.link().IsReceiverConnected());
  const auto volume = sim.mixer.Values(sim.mixer.volumeControl);
  sim.hid.QueueReport(kReceiver, {0, 0x30, 0, 0});  // volume up: its action is deferred
  ASSERT_TRUE(sim.timer.Fire());
  agent.OnSuspend();
  sim.timer.RunDeferredSteps();
  EXPECT_EQ(sim.mixer.Values(sim.mixer.volumeControl), volume);
}

TEST_F(TickLoop, SavingDeviceTxtRereadsBothFilesOnTheNextTick) {
  StartOrFail();
  WriteDevice({{{"Player B", "/usr/bin/player-b"}, {"None", "Not Set"}, {"None", "Not Set"}}}, 9);
  IdleTick();
  EXPECT_EQ(agent.configuration().mouseSpeed(), 9);
  EXPECT_EQ(agent.configuration().programs()[0].map.appClass, "PlayerB");
  EXPECT_EQ(agent.configuration().programs()[1].name, "None");
  EXPECT_EQ(agent.configuration().programs()[1].map.programId, -1);
}

TEST_F(TickLoop, SavingBothFilesRunsBothReadersTwiceAndAMissingFileRereadsEveryTick) {
  StartOrFail();
  // A map with a bad header warns once per program entry per load, which counts the loads.
  sim.files.PutFile(paths.mapFile, "Map\r\n\r\n- END -\r\n");
  WriteDevice({{{"Player A", "/usr/bin/player-a"}, {"None", "Not Set"}, {"None", "Not Set"}}});
  IdleTick();
  EXPECT_EQ(sim.messages.shown().size(), 2u * 3u);

  sim.files.Remove(paths.deviceFile);
  IdleTick();
  IdleTick();
  EXPECT_EQ(sim.messages.shown().size(), 4u * 3u);
}

TEST_F(TickLoop, AFileThatBecomesUnreadableKeepsTheTableAndShowsNothing) {
  StartOrFail();
  const ProgramTable before = agent.configuration().programs();
  for (const auto& path : {paths.deviceFile, paths.mapFile}) {
    sim.files.PutSpecialFile(path);
    IdleTick();
    sim.files.PutUnopenable(path, "Permission denied");
    IdleTick();
  }
  EXPECT_TRUE(sim.messages.shown().empty());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(agent.configuration().programs()[i].name, before[i].name);
    EXPECT_EQ(agent.configuration().programs()[i].map, before[i].map);
  }
  EXPECT_EQ(before[1].map.appClass, "PlayerB");
}

// A laptop runs the agent all day without the receiver: once nothing is left to show, the
// ticks sleep until the event loop hears of a change, and the next tick finds what changed.
TEST_F(TickLoop, WithoutAReceiverTheTicksSleepUntilTheLoopHearsOfAChange) {
  sim.hid.SetChangesWakeTheLoop(true);
  sim.files.watchesWakeTheLoop = true;
  sim.hid.Unplug(kReceiver);
  StartOrFail();
  IdleTick();
  ASSERT_TRUE(sim.timer.asleep());
  const int looks = sim.hid.Looks();
  for (int tick = 0; tick < 5; ++tick) IdleTick();
  EXPECT_EQ(sim.hid.Looks(), looks);

  WriteDevice({{{"Player B", "/usr/bin/player-b"}, {"None", "Not Set"}, {"None", "Not Set"}}}, 9);
  sim.timer.LoopWakes();
  IdleTick();  // the save is seen; the reload runs as a step after the tick
  EXPECT_EQ(agent.configuration().mouseSpeed(), 9);
  EXPECT_TRUE(sim.timer.asleep());

  sim.hid.Plug(kReceiver, kReceiverIds);
  sim.timer.LoopWakes();
  IdleTick();
  EXPECT_TRUE(agent.link().IsReceiverConnected());
  EXPECT_FALSE(sim.timer.asleep());
}

// The ticks go on while one of them could still find or show something without the event loop
// hearing of it.
TEST_F(TickLoop, TheTicksStayAwakeWhileATickCouldStillFindOrShowSomething) {
  struct Case {
    const char* state;
    std::function<void(AgentBench&)> arrange;
  };
  const Case cases[] = {
      {"the bus cannot tell when it changes",
       [](AgentBench& b) { b.sim.hid.SetChangesWakeTheLoop(false); }},
      {"a receiver is found but refused",
       [](AgentBench& b) { b.sim.hid.Plug(kReceiver, kReceiverIds, 1); }},  // too short a report
      {"a configuration file is missing",
       [](AgentBench& b) { b.sim.files.Remove(b.paths.mapFile); }},
      {"the receiver is linked", [](AgentBench& b) { b.sim.hid.Plug(kReceiver, kReceiverIds); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    AgentBench bench;
    bench.sim.hid.SetChangesWakeTheLoop(true);
    bench.sim.files.watchesWakeTheLoop = true;
    bench.sim.hid.Unplug(kReceiver);
    bench.StartOrFail();
    c.arrange(bench);
    for (int tick = 0; tick < 3; ++tick) bench.IdleTick();
    EXPECT_FALSE(bench.sim.timer.asleep());
  }
}

// Unplugged while linked, the icon still shows the receiver: the ticks count the delay, change
// the icon, and only then sleep.
TEST_F(TickLoop, AnUnpluggedReceiversIconChangesBeforeTheTicksSleep) {
  sim.hid.SetChangesWakeTheLoop(true);
  sim.files.watchesWakeTheLoop = true;
  StartOrFail();
  sim.hid.Unplug(kReceiver);
  int ticks = 0;
  while (!sim.timer.asleep() && ticks < 100) {
    IdleTick();
    ++ticks;
  }
  EXPECT_EQ(tray.iconStates, (std::vector<bool>{true, false}));
  EXPECT_GE(ticks, 52);
  EXPECT_LT(ticks, 100);
}

TEST_F(TickLoop, TicksKeepRunningInsideAWarningBox) {
  StartOrFail();
  // While the map warning is shown, its box's event loop runs further ticks.
  int nested = 0;
  sim.messages.WhileShown([&] {
    if (nested++ == 0) Tick(0x30);
  });
  sim.files.PutFile(paths.mapFile, "Map\r\n\r\n- END -\r\n");
  IdleTick();
  EXPECT_GE(nested, 1);
  EXPECT_EQ(sim.mixer.Values(sim.mixer.volumeControl)[0], 3276);
}

TEST_F(TickLoop, SuspendStopsAndResumeRedrawsOnTheNextTick) {
  StartOrFail();
  agent.OnSuspend();
  EXPECT_FALSE(sim.timer.running());
  EXPECT_FALSE(agent.link().IsReceiverConnected());
  EXPECT_EQ(tray.iconStates.back(), false);
  agent.OnResume();
  EXPECT_TRUE(sim.timer.running());
  IdleTick();
  EXPECT_TRUE(agent.link().IsReceiverConnected());
  EXPECT_EQ(tray.iconStates.back(), true);
}

}  // namespace
}  // namespace sv::testing
