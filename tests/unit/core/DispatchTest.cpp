/*
 * These tests drive the agent through whole ticks: Tick queues a receiver report and fires the
 * timer. They then check what the simulated platform saw: key strokes and the window they went to,
 * focus changes, mixer values, started processes, the tray's dialogs and the verbose log. Dispatch
 * starts the agent and opens windows for both players, whose classes match the map's App_Class
 * values. An IdleTick between two presses makes the second one a new press, not a repeat.
 */
#include "AgentFixture.h"
#include "WindowTitles.h"

namespace sv::testing {
namespace {

// Key bytes of the receiver's reports.
constexpr std::uint8_t kApp0 = 0x10, kApp1 = 0x11, kButton1 = 0x21, kButton2 = 0x22,
                       kButton4 = 0x24, kVolumeUp = 0x30, kVolumeDown = 0x31, kMute = 0x32,
                       kMove = 0x40, kLeft = 0x42, kRight = 0x44, kPower = 0x50;

// Program 0, Player A, is the current program after start-up.
class Dispatch : public AgentFixture {
 protected:
  void SetUp() override {
    StartOrFail();
    // The window classes "PlayerA" and "PlayerB" are the App_Class values in kMapping, which is
    // how each program's window is found.
    playerA = sim.windows.Open({"PlayerA", "Player A - song.ogg"});
    playerB = sim.windows.Open({"PlayerB", "Player B"});
  }

  // The ticks (from 0) on which `count` ticks of the same key acted, by a counter of effects.
  std::vector<int> ActingTicks(std::uint8_t key, int count,
                               const std::function<std::size_t()>& effects) {
    std::vector<int> acted;
    for (int tick = 0; tick < count; ++tick) {
      auto before = effects();
      Tick(key);
      if (effects() != before) acted.push_back(tick);
    }
    return acted;
  }

  std::size_t KeyBatches() { return sim.input.keyBatches.size(); }
  // Reads the first channel of the volume control.
  std::int32_t Volume() { return sim.mixer.Values(sim.mixer.volumeControl)[0]; }

  WindowId playerA = 0, playerB = 0;
};

TEST_F(Dispatch, AProgramButtonSendsTheCurrentProgramsKeyStrokeToItsWindow) {
  Tick(kButton1);
  ASSERT_EQ(KeyBatches(), 1u);
  // Button 1 sends Player A's second action code, 00001150, as byte 0x11 held around a press and
  // release of 0x50.
  EXPECT_EQ(sim.input.keyBatches[0],
            (std::vector<KeyRecord>{{0x11, false}, {0x50, false}, {0x50, true}, {0x11, true}}));
  EXPECT_EQ(sim.windows.Active(), playerA);
}

TEST_F(Dispatch, AProgramButtonsStrokeWaitsUntilItsWindowHasTheFocus) {
  // The user works in another window before each press; the window manager moves the focus to
  // the player some time after the agent asked for it.
  const WindowId editor = sim.windows.Open({"Editor", "notes.txt"});
  // Each press starts with the focus on the editor. The IdleTick gives the window manager its tick
  // to move the focus, so every stroke lands on Player A.
  for (std::uint8_t button : {kButton1, kButton2, kButton1, kButton2}) {
    sim.windows.Activate(editor);
    sim.windows.Settle();
    Tick(button);
    IdleTick();
  }
  EXPECT_EQ(sim.input.keyTargets, std::vector<WindowId>(4, playerA));
  EXPECT_EQ(sim.windows.activated, (std::vector<WindowId>{editor, playerA, editor, playerA, editor,
                                                          playerA, editor, playerA}));
}

TEST_F(Dispatch, AProgramButtonLeavesAWindowThatHasTheFocusAlone) {
  // Settle completes the activation, and clearing the record means any later activation would show
  // up.
  sim.windows.Activate(playerA);
  sim.windows.Settle();
  sim.windows.activated.clear();
  Tick(kButton1);
  IdleTick();
  Tick(kButton2);
  EXPECT_EQ(sim.input.keyTargets, (std::vector<WindowId>{playerA, playerA}));
  EXPECT_TRUE(sim.windows.activated.empty());
}

TEST_F(Dispatch, AStrokeWhoseWindowNeverGetsTheFocusIsSentAnywayAndSaysSo) {
  // Player A never takes the focus, so after the wait the stroke goes to Player B, which still has
  // it, and the log says so.
  sim.windows.At(playerA).takesFocus = false;
  sim.windows.Activate(playerB);
  sim.windows.Settle();
  Tick(kButton1);
  EXPECT_EQ(sim.input.keyTargets, std::vector<WindowId>{playerB});
  EXPECT_EQ(log.back(),
            "program button 1 (0x02000001): key stroke 00001150 to PlayerA; its window did not get "
            "the focus "
            "within 300 ms, sent anyway");
}

TEST_F(Dispatch, RepeatTimingsFollowTheDelays) {
  // Volume repeat delay 2: ticks 0, 3, 6; button repeat delay 4: ticks 0, 5, 10.
  EXPECT_EQ(ActingTicks(kVolumeUp, 8, [&] { return std::size_t(Volume()); }),
            (std::vector<int>{0, 3, 6}));
  IdleTick();
  EXPECT_EQ(ActingTicks(kButton4, 11, [&] { return KeyBatches(); }), (std::vector<int>{0, 5, 10}));
  IdleTick();
  // Button 1 acts only on the first tick of the hold, while button 4 repeats.
  EXPECT_EQ(ActingTicks(kButton1, 5, [&] { return KeyBatches(); }), std::vector<int>{0});
}

TEST_F(Dispatch, MuteTogglesOncePerPressAndNotRightAfterACodeWithLowByteTwo) {
  auto mute = [&] { return sim.mixer.Values(sim.mixer.muteControl)[0]; };
  // Two mute ticks in a row are one press, so mute toggles once, to 1.
  Tick(kMute);
  Tick(kMute);
  EXPECT_EQ(mute(), 1);
  IdleTick();
  // Button 2 is code 0x02000002; the mute right after it does not toggle, so the value stays 1.
  Tick(kButton2);
  Tick(kMute);
  EXPECT_EQ(mute(), 1);
}

TEST_F(Dispatch, ANoButtonTickReleasesHeldMouseButtonsAndClearsTheCounters) {
  Tick(kLeft);
  Tick(kRight);
  EXPECT_EQ(sim.input.mouseButtons, (std::vector<MouseButtonEvent>{MouseButtonEvent::LeftDown,
                                                                   MouseButtonEvent::RightDown}));
  Tick(kVolumeUp);  // releases both, left first, before the volume changes
  EXPECT_EQ(sim.input.mouseButtons,
            (std::vector<MouseButtonEvent>{MouseButtonEvent::LeftDown, MouseButtonEvent::RightDown,
                                           MouseButtonEvent::LeftUp, MouseButtonEvent::RightUp}));
  // The counter is 2 after the volume tick, the volume repeat delay.
  EXPECT_EQ(agent.dispatcher().state().volumeRepeatCounter, 2);
  IdleTick();
  EXPECT_EQ(agent.dispatcher().state().volumeRepeatCounter, 0);
  EXPECT_EQ(agent.dispatcher().state().buttonRepeatCounter, 0);
}

TEST_F(Dispatch, MouseReportsMoveByTheMouseSpeed) {
  sim.input.cursor = {100, 100};
  IdleTick();
  Tick(kMove, 0x83, 0x02);  // 3 right, 2 up at speed 5
  EXPECT_EQ(sim.input.cursor, (Point{103, 98}));
}

TEST_F(Dispatch, TheSetupToolsWindowClosesTheKeyStageButNotMouseOrVolume) {
  // Opening a window with the setup tool's main title closes the key stage.
  sim.windows.Open({"keyloom", std::string(kSetupMainWindowTitle)});
  Tick(kButton1);
  Tick(kApp1);
  Tick(kPower);
  Tick(kVolumeUp);
  Tick(kLeft);
  EXPECT_EQ(KeyBatches(), 0u);
  EXPECT_EQ(tray.shutDownShown, 0);
  EXPECT_TRUE(sim.processes.starts.empty());
  // One volume step was applied and the left button is held, so volume and mouse still acted.
  EXPECT_EQ(Volume(), 3276);
  EXPECT_TRUE(agent.dispatcher().mouse().LeftHeld());
}

TEST_F(Dispatch, AProgramWhoseWindowIsUpAsSoonAsItStartsIsSaidToBeStarted) {
  sim.windows.Close(playerB);
  // The window appears as soon as the process starts, so the log says "started".
  sim.windows.OpensWhenStarted("/usr/bin/player-b", {"PlayerB", "Player B"});
  Tick(kApp1);
  EXPECT_EQ(sim.processes.starts, std::vector<std::string>{"/usr/bin/player-b"});
  EXPECT_EQ(log.back(), "application key 1 (0x01000001): started Player B");
}

TEST_F(Dispatch, AnApplicationKeyChoosesTheProgramOrStartsIt) {
  sim.windows.Close(playerB);
  // Key byte 0x11 is application key 1, which the device file assigns to Player B.
  Tick(kApp1);  // Player B has no window: it is started from its path
  EXPECT_EQ(sim.processes.starts, std::vector<std::string>{"/usr/bin/player-b"});
  EXPECT_EQ(agent.dispatcher().state().currentProgram, 1);
  EXPECT_TRUE(sim.timer.running());
  EXPECT_TRUE(agent.link().IsReceiverConnected());

  playerB = sim.windows.Open({"PlayerB", "Player B"});
  sim.windows.Activate(playerA);
  IdleTick();
  Tick(kApp1);  // now its window comes forward instead of a second copy
  EXPECT_EQ(sim.processes.starts.size(), 1u);
  EXPECT_EQ(log.back(), "application key 1 (0x01000001): brought forward Player B");
  EXPECT_EQ(sim.windows.activated.back(), playerB);
  // The activation takes effect one tick later, as Settle would do it.
  IdleTick();  // the window manager has carried it out by the next tick
  EXPECT_EQ(sim.windows.Active(), playerB);

  IdleTick();
  Tick(kButton1);
  EXPECT_EQ(sim.windows.Active(), playerB);
}

TEST_F(Dispatch, AnApplicationKeyWithoutAMapEntryOrFileStartsNothing) {
  // Key 2's program, Unknown, has no map entry, and Player B's path points at nothing.
  WriteDevice({{{"Player A", "/usr/bin/player-a"},
                {"Unknown", "/usr/bin/unknown"},
                {"Player B", "/usr/bin/missing"}}});
  sim.files.PutFile("/usr/bin/unknown", "");
  sim.windows.Close(playerB);
  for (std::uint8_t key : {std::uint8_t(0x11), std::uint8_t(0x12)}) {
    Tick(key);
    IdleTick();
  }
  EXPECT_TRUE(sim.processes.starts.empty());
  // Neither key changed the current program.
  EXPECT_EQ(agent.dispatcher().state().currentProgram, 0);
  // A program without a map entry is not assigned; a path that names nothing is told.
  EXPECT_EQ(notices, std::vector<std::string>{"cannot start /usr/bin/missing: no such file"});
  Tick(kButton1);  // the program buttons still act on Player A
  EXPECT_EQ(sim.windows.Active(), playerA);
}

TEST_F(Dispatch, AnApplicationKeyWhoseProgramCannotStartIsTold) {
  sim.windows.Close(playerB);
  // Making every start fail sends the failure both to the notices and to the log line.
  sim.processes.failure = "Permission denied";
  Tick(kApp1);
  EXPECT_EQ(notices, std::vector<std::string>{"cannot start /usr/bin/player-b: Permission denied"});
  EXPECT_EQ(log.back(),
            "application key 1 (0x01000001): cannot start /usr/bin/player-b: Permission denied");
}

TEST_F(Dispatch, AProgramButtonWithoutItsWindowDoesNothingAndStartsNothing) {
  // Without Player A's window, button 1 neither sends a stroke nor starts the program.
  sim.windows.Close(playerA);
  Tick(kButton1);
  EXPECT_EQ(KeyBatches(), 0u);
  EXPECT_TRUE(sim.processes.starts.empty());
}

TEST_F(Dispatch, TheShutDownDialogGatesNestedTicks) {
  // Most ticks find the files unchanged and read their report straight from the timer.
  IdleTick();
  // These ticks run while the dialog is open, inside the power key's own dispatch.
  tray.whileShutDownShown = [&] {
    Tick(kPower);  // a second power key does nothing
    Tick(kButton1);
    Tick(kVolumeUp);  // volume keeps working
    Tick(kLeft);      // and so does the mouse
  };
  Tick(kPower);
  EXPECT_EQ(tray.shutDownShown, 1);
  EXPECT_EQ(KeyBatches(), 0u);
  // One volume step came from the nested volume tick.
  EXPECT_EQ(Volume(), 3276);
  // The dispatch that opened the dialog finishes after it: the power key is the previous code.
  EXPECT_EQ(PreviousCode(), 0x05000000u);
  tray.whileShutDownShown = nullptr;
  // The IdleTick ends the earlier power press, so the next power key opens the dialog again.
  IdleTick();
  Tick(kPower);
  EXPECT_EQ(tray.shutDownShown, 2);
}

TEST_F(Dispatch, RepeatReportsRepeatThePreviousCode) {
  Tick(kVolumeUp);
  // 0xFF reports repeat the volume-up code. With delay 2, the initial tick and the third repeat
  // act: 2 × 3276.
  for (int tick = 0; tick < 3; ++tick) Tick(0xFF, 0xFF, 0xFF);
  EXPECT_EQ(Volume(), 2 * 3276);
  // AA markers count as repeats while the allowance (2) lasts, then as no button.
  Tick(0xAA, 0xAA, 0xAA);
  Tick(0xAA, 0xAA, 0xAA);
  // After two AA markers, the allowance of 2 is used up.
  EXPECT_EQ(PreviousCode(), 0x03000000u);
  Tick(0xAA, 0xAA, 0xAA);
  // The third AA marker counts as no button and clears the previous code.
  EXPECT_EQ(PreviousCode(), 0u);
}

TEST_F(Dispatch, VolumeLinesTellTheChangeOnlyWhenTheMixerTookIt) {
  Tick(kVolumeUp);
  EXPECT_EQ(log.back(), "volume up (0x03000000): set to 3276 of 65535");
  IdleTick();
  Tick(kMute);
  EXPECT_EQ(log.back(), "mute (0x03000002): muted");
  IdleTick();
  Tick(kMute);
  EXPECT_EQ(log.back(), "mute (0x03000002): unmuted");
}

TEST_F(Dispatch, VolumeLinesSayWhenTheVolumeIsAlreadyAtAnEnd) {
  Tick(kVolumeDown);
  EXPECT_EQ(log.back(), "volume down (0x03000001): already at 0 of 65535");
  // Setting both channels to the maximum puts the volume at its top.
  sim.mixer.Values(sim.mixer.volumeControl).assign(2, 65535);
  IdleTick();
  Tick(kVolumeUp);
  EXPECT_EQ(log.back(), "volume up (0x03000000): already at 65535 of 65535");
  IdleTick();
  Tick(kVolumeDown);
  // One step down from 65535 is 65535 − 3276 = 62259.
  EXPECT_EQ(log.back(), "volume down (0x03000001): set to 62259 of 65535");
}

TEST_F(Dispatch, VolumeLinesSayWhyAMixerThatFailsChangedNothing) {
  struct Case {
    const char* name;
    bool beforeOpen;  // the failure is there when the agent opens the mixer
    std::function<void(SimMixer&)> fail;
    std::string reason;
  };
  const Case cases[] = {
      {"no sound server", true, [](SimMixer& m) { m.present = false; },
       "no sound server: the sound server is not running"},
      {"a refused value", false, [](SimMixer& m) { m.failSets = true; },
       "the sound server refused the value"},
      {"no such control", false,
       [](SimMixer& m) {
         m.RemoveControl(m.volumeControl);
         m.RemoveControl(m.muteControl);
       },
       "the speakers have no such control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh mixer for each case, so one case's failure cannot carry into the next.
    sim.mixer = SimMixer{};
    if (c.beforeOpen) c.fail(sim.mixer);
    // Opening the mixer between the two possible failure points lets one case fail before the open
    // and the others fail after it.
    agent.dispatcher().volume().OpenMixer();
    if (!c.beforeOpen) c.fail(sim.mixer);
    const std::size_t from = log.size();
    Tick(kVolumeUp);
    IdleTick();
    Tick(kMute);
    IdleTick();
    EXPECT_EQ(std::vector<std::string>(log.begin() + from, log.end()),
              (std::vector<std::string>{"volume up (0x03000000): not changed: " + c.reason,
                                        "mute (0x03000002): not changed: " + c.reason}));
  }
}

TEST_F(Dispatch, AHeldMouseKeyIsToldOncePerPress) {
  // Collects the log lines from one press and the IdleTick that ends it.
  auto linesOf = [&](const std::function<void()>& press) {
    const std::size_t from = log.size();
    press();
    IdleTick();
    return std::vector<std::string>(log.begin() + from, log.end());
  };
  // At speed 5 a report's step is its pixels; the movement bytes are sign and magnitude.
  EXPECT_EQ(linesOf([&] {
              for (int tick = 0; tick < 5; ++tick) Tick(kMove, 0x83, 0x02);
            }),
            std::vector<std::string>{"mouse move (0x04830200): cursor moves by 3, -2 per tick"});
  EXPECT_EQ(linesOf([&] {
              for (int tick = 0; tick < 5; ++tick) Tick(kLeft);
            }),
            std::vector<std::string>{"left button (0x04000002): pressed"});
  EXPECT_EQ(linesOf([&] {
              for (int tick = 0; tick < 3; ++tick) Tick(kRight, 0x01, 0x00);
            }),
            std::vector<std::string>{"right button (0x04010005): pressed; cursor moves by -1, 0 "
                                     "per tick"});
  // A report that neither presses nor moves has nothing to tell.
  EXPECT_TRUE(linesOf([&] { Tick(kMove); }).empty());
}

TEST(ButtonName, NamesEachCodeTheReceiverGives) {
  // The top byte picks the group. In group 0x04, a low byte of 2 or 3 is the left button, 4 or 5
  // the right button, and 1 a plain report. Unknown codes are just "button".
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x01000000, "application key 0"},
      {0x01000002, "application key 2"},
      {0x02000000, "program button 0"},
      {0x02000004, "program button 4"},
      {0x03000000, "volume up"},
      {0x03000001, "volume down"},
      {0x03000002, "mute"},
      {0x04830200, "mouse move"},
      {0x04000002, "left button"},
      {0x04830203, "left button"},
      {0x04000004, "right button"},
      {0x04010005, "right button"},
      {0x04000001, "mouse report"},
      {0x05000000, "power key"},
      {0x03000007, "button"},
      {0x07000000, "button"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(ButtonName(code), name) << std::hex << code;
}

TEST_F(Dispatch, VerboseLinesNameEachActingButtonWithItsCode) {
  // The power key's line names the dialog it opened.
  Tick(kPower);
  EXPECT_EQ(log.back(), "power key (0x05000000): shut-down confirmation");
}

}  // namespace
}  // namespace sv::testing
