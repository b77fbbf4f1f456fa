/*
 * Drives the device setup presenter against simulated files, windows, message boxes and processes.
 * The tests cover how the presenter loads the device file and the program map into three
 * application slots and a mouse-speed slider. They also cover how list clicks, typed paths,
 * browsing and knob or track mouse events change that state, and what OK and Cancel write or
 * refuse. Most tests call LoadOrFail first, because the slot and form accessors reflect a loaded
 * form. A test that needs a second, independent load builds its own SetupBench.
 */
#include "SetupFixture.h"
#include "SpeedSlider.h"
#include "WindowTitles.h"

namespace sv::testing {
namespace {

// The file that OK writes after a first run with no choices: default speed 5, and every slot None
// with the No application path.
const std::string kNothingAssigned = DeviceFile(
    "CTRL MOUSE_MOVEMENT = 5",
    {{"None", "No application"}, {"None", "No application"}, {"None", "No application"}});

TEST_F(SetupFixture, TheTitleIsTheOneTheAgentWatchesFor) {
  // The three version parts follow a V and are joined by dots. The built version's title must
  // equal the constant that is looked for.
  EXPECT_EQ(DeviceSetupTitle({2, 10, 3}), "Sonavista - Device Setup V2.10.3");
  EXPECT_EQ(DeviceSetupTitle(BuiltSetupVersion()), kSetupMainWindowTitle);
}

TEST_F(SetupFixture, FirstRunShowsNoProgramsAndOnlyOkClosesTheWindow) {
  LoadOrFail();
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    // Every slot offers None first, then the programs of the fixture's map.
    EXPECT_EQ(Slot(slot).programs,
              (std::vector<std::string>{"None", "Player A", "Player B", "Player C"}));
    EXPECT_EQ(Slot(slot).selected, 0);
    EXPECT_EQ(Slot(slot).pathBox, "No application");
    EXPECT_EQ(Slot(slot).face.kind, FaceKind::Text);
    EXPECT_EQ(Slot(slot).face.caption, "Application " + std::to_string(slot + 1));
    EXPECT_EQ(Slot(slot).face.captionRect, (Rect{13, 21, 62, 12}));
    EXPECT_EQ(presenter.slotProgram(slot), "None");
  }
  EXPECT_EQ(presenter.form().title, kSetupMainWindowTitle);
  // 118 is the knob place for speed 5, the default when there is no device file.
  EXPECT_EQ(presenter.form().knobLeft, 118);
  EXPECT_EQ(presenter.mouseSpeed(), 5);
  // The track border appears only once the knob or the track has been pressed.
  EXPECT_FALSE(presenter.form().trackBorder);
  EXPECT_EQ(view.moves, (std::vector<Point>{{381, 236}}));  // (1280 - 517) / 2, (1024 - 552) / 2

  // While no device file exists, Cancel and the window's close command both show an error box
  // instead of closing, so a first run can only end through OK.
  presenter.Cmd_cancel_Click();
  EXPECT_FALSE(view.closed);
  view.Unload();  // the window's close command
  EXPECT_FALSE(view.closed);
  ASSERT_EQ(sim.messages.shown().size(), 2u);
  for (const auto& shown : sim.messages.shown()) {
    EXPECT_EQ(shown.caption, "Sonavista - Device Setup");
    EXPECT_EQ(shown.text, "Error !!!  Device Setup Not Save     ");
  }
  // Neither refusal wrote anything.
  EXPECT_FALSE(Device().has_value());

  presenter.CMDOK_Click();
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(Device(), kNothingAssigned);
  // After OK, no window with the setup title is left for the agent to find.
  EXPECT_EQ(sim.windows.FindByTitle(kSetupMainWindowTitle), 0u);
}

TEST_F(SetupFixture, OnceDeviceTxtExistsCancelClosesWithoutWriting) {
  const std::string device =
      DeviceFile("CTRL MOUSE_MOVEMENT = 3", {{"Player B", "/opt/Players/Player B"}});
  PutDevice(device);
  LoadOrFail();
  // The list change is dropped: Cancel leaves the file exactly as it was and shows no message.
  presenter.cboAppList_Click(0, 1);
  presenter.Cmd_cancel_Click();
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(Device(), device);
  EXPECT_TRUE(sim.messages.shown().empty());
}

TEST_F(SetupFixture, DeviceTxtSelectsItsProgramsAndKeepsTheirPathsAsWritten) {
  // The slot face shows an icon only when a file exists at the path and has an icon; paths without
  // a file get a text caption.
  sim.files.PutFile("/Opt/Players/PlayerA.bin", "");
  sim.desktop.programIcons["/Opt/Players/PlayerA.bin"] = kPlayerIcon;
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 7", {{"Player A", "/Opt/Players/PlayerA.bin"},
                                                   {"Player C", "Not Set"},
                                                   {"Player B", "/home/Me/player b"}}));
  LoadOrFail();
  EXPECT_EQ(presenter.mouseSpeed(), 7);
  // Speed 7 puts the knob at 139, two places to the right of speed 5 at 118.
  EXPECT_EQ(presenter.form().knobLeft, 139);

  // Index 1 is Player A, because None takes index 0.
  EXPECT_EQ(Slot(0).selected, 1);
  EXPECT_EQ(Slot(0).pathBox, "/Opt/Players/PlayerA.bin");
  EXPECT_EQ(Slot(0).face.kind, FaceKind::Icon);
  EXPECT_EQ(Slot(0).face.icon, kPlayerIcon);
  // "Not Set" gives the program's default path.
  EXPECT_EQ(Slot(1).selected, 3);
  EXPECT_EQ(Slot(1).pathBox, "/usr/bin/player-c");
  EXPECT_EQ(presenter.slotPath(1), "/usr/bin/player-c");
  EXPECT_EQ(Slot(1).face.kind, FaceKind::Text);
  EXPECT_EQ(Slot(1).face.caption, "Player C");
  // The shorter caption gets its own rect, 54 wide here against 62 for the numbered captions.
  EXPECT_EQ(Slot(1).face.captionRect, (Rect{17, 21, 54, 12}));
  // Paths from the file keep their case and spaces, even where no file exists.
  EXPECT_EQ(Slot(2).pathBox, "/home/Me/player b");

  presenter.CMDOK_Click();
  // Only the Not Set entry changes on save: it is written as the default path it was given at
  // load.
  EXPECT_EQ(Device(),
            DeviceFile("CTRL MOUSE_MOVEMENT = 7", {{"Player A", "/Opt/Players/PlayerA.bin"},
                                                   {"Player C", "/usr/bin/player-c"},
                                                   {"Player B", "/home/Me/player b"}}));
}

TEST_F(SetupFixture, TheMouseSpeedIsReadFromLineThree) {
  struct Case {
    std::string line;
    std::int32_t speed;
    double knob;
  };
  // The cases trace the parse. The CTRL prefix is optional. Zero, negative and non-numeric values
  // fall back to 5 at 118. Halves round to the even neighbour, so 4.5 gives 4 and 5.5 gives 6. 12
  // is kept as the speed, but it has no knob place, so the knob stays at 118.
  const Case cases[] = {
      {"CTRL MOUSE_MOVEMENT = 7", 7, 139},   {"MOUSE_MOVEMENT = 7", 7, 139},
      {"CTRL MOUSE_MOVEMENT = 0", 5, 118},   {"CTRL MOUSE_MOVEMENT = -3", 5, 118},
      {"MOUSE_MOVEMENT = -3", 5, 118},       {"CTRL MOUSE_MOVEMENT = fast", 5, 118},
      {"CTRL MOUSE_MOVEMENT = 4.5", 4, 107}, {"CTRL MOUSE_MOVEMENT = 5.5", 6, 128},
      {"CTRL MOUSE_MOVEMENT =  9 ", 9, 160}, {"CTRL MOUSE_MOVEMENT = 1", 1, 76},
      {"CTRL MOUSE_MOVEMENT = 10", 10, 170}, {"CTRL MOUSE_MOVEMENT = 12", 12, 118},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh bench for each case keeps one case's file and presenter state out of the next.
    SetupBench bench;
    bench.PutDevice(DeviceFile(c.line, {{"Player A", "/usr/bin/player-a"}}));
    ASSERT_TRUE(bench.presenter.Form_Load());
    EXPECT_EQ(bench.presenter.mouseSpeed(), c.speed);
    EXPECT_EQ(bench.presenter.form().knobLeft, c.knob);
  }
}

TEST_F(SetupFixture, ASpeedOutsideTheSliderIsWrittenBackUntilTheSliderIsTouched) {
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 12", {{"Player A", "/usr/bin/player-a"}}));
  LoadOrFail();
  // Left untouched, the out-of-range speed 12 is saved back as it was read.
  presenter.CMDOK_Click();
  EXPECT_NE(Device()->find("\r\nCTRL MOUSE_MOVEMENT = 12\r\n"), std::string::npos);

  // Press and release read the speed from the knob's place: 118 gives speed 5, which replaces the
  // 12.
  presenter.Knob_MouseDown();
  presenter.Knob_MouseUp();
  presenter.CMDOK_Click();
  EXPECT_NE(Device()->find("\r\nCTRL MOUSE_MOVEMENT = 5\r\n"), std::string::npos);
}

TEST_F(SetupFixture, ADeviceFileWithoutProgramsStartsFromTheDefaults) {
  // With no App_Name line, every slot is "None" and the speed read is replaced by 5; the knob
  // stays where the speed put it.
  PutDevice(
      "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = 7\r\n\r\n"
      "\r\n- END -\r\n");
  LoadOrFail();
  EXPECT_EQ(presenter.mouseSpeed(), 5);
  EXPECT_EQ(presenter.form().knobLeft, 139);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(Slot(slot).pathBox, "No application");
}

TEST_F(SetupFixture, DraggingTheKnobStepsItAndReleasingSetsTheSpeed) {
  LoadOrFail();
  // Within 8 pixels of the knob's left edge, nothing moves.
  presenter.Knob_MouseDown();
  EXPECT_TRUE(presenter.dragging());
  EXPECT_TRUE(presenter.form().knobPressed);
  EXPECT_TRUE(presenter.form().trackBorder);
  // Moves of exactly 8 pixels either way from 118 are still inside the dead zone.
  presenter.Knob_MouseMove(true, 118 + 8);
  presenter.Knob_MouseMove(true, 118 - 8);
  EXPECT_EQ(presenter.form().knobLeft, 118);

  // Each move event takes one step at most; the speed waits for the release.
  std::vector<double> places;
  for (int move = 0; move < 7; ++move) {
    presenter.Knob_MouseMove(true, presenter.form().knobLeft + 30);
    places.push_back(presenter.form().knobLeft);
  }
  // Each step is 10.5 pixels from 118. Past 170.5 no further step is taken, so the last moves stay
  // put. On release, 170.5 reads as speed 10.
  EXPECT_EQ(places, (std::vector<double>{128.5, 139, 149.5, 160, 170.5, 170.5, 170.5}));
  EXPECT_EQ(presenter.mouseSpeed(), 5);
  presenter.Knob_MouseUp();
  EXPECT_FALSE(presenter.dragging());
  EXPECT_FALSE(presenter.form().knobPressed);
  EXPECT_EQ(presenter.mouseSpeed(), 10);

  // To the left it stops once at 85 or less: from 170.5 that is 76, speed 1.
  presenter.Knob_MouseDown();
  for (int move = 0; move < 12; ++move) {
    presenter.Knob_MouseMove(true, presenter.form().knobLeft - 20);
  }
  // From 170.5, steps of 10.5 go through 86.5 and land on 76, the first place at or below 85.
  // There they stop, although twelve moves were made.
  EXPECT_EQ(presenter.form().knobLeft, 76);
  presenter.Knob_MouseUp();
  EXPECT_EQ(presenter.mouseSpeed(), 1);
  EXPECT_TRUE(presenter.form().trackBorder);  // stays once shown
}

TEST_F(SetupFixture, DraggedLeftFromSpeedTenTheKnobStopsAtSeventyFiveAndAHalf) {
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 10", {{"Player A", "/usr/bin/player-a"}}));
  LoadOrFail();
  presenter.Knob_MouseDown();
  // From 170, the steps give 86, which is still above 85, so one more step lands on 75.5. That
  // ends half a pixel further left than a drag from 170.5.
  for (int move = 0; move < 12; ++move) {
    presenter.Knob_MouseMove(true, presenter.form().knobLeft - 9);
  }
  EXPECT_EQ(presenter.form().knobLeft, 75.5);
  presenter.Knob_MouseUp();
  EXPECT_EQ(presenter.mouseSpeed(), 1);
}

TEST_F(SetupFixture, TheKnobMovesOnlyWhileDraggedWithTheLeftButtonAlone) {
  LoadOrFail();
  presenter.Knob_MouseMove(true, 150);  // not dragging
  presenter.Knob_MouseDown();
  presenter.Knob_MouseMove(false, 150);  // another button held too
  EXPECT_EQ(presenter.form().knobLeft, 118);
  presenter.Knob_MouseUp();
  // After the release, moves are ignored again.
  presenter.Knob_MouseMove(true, 150);
  EXPECT_EQ(presenter.form().knobLeft, 118);
}

TEST_F(SetupFixture, TheSpeedOfEveryKnobPlace) {
  struct Case {
    double x;
    std::optional<std::int32_t> speed;
  };
  // Places below 74 or from 176.5 up have no speed. Each speed covers a band of places, so 84 is
  // speed 1 while 84.5 is speed 2.
  const Case cases[] = {{73.9, {}}, {74, 1},    {84, 1},     {84.5, 2},  {94, 2},    {104, 3},
                        {114, 4},   {114.5, 5}, {126, 5},    {126.5, 6}, {135, 6},   {145, 7},
                        {155, 8},   {166, 9},   {166.5, 10}, {176, 10},  {176.5, {}}};
  for (const auto& c : cases) EXPECT_EQ(SpeedAt(c.x), c.speed) << c.x;
  for (std::int32_t speed = 1; speed <= 10; ++speed) {
    // Each speed's own knob place reads back as that speed, so loading and releasing the knob
    // agree.
    EXPECT_EQ(SpeedAt(*KnobPlaceFor(speed)), speed);
  }
  // Speeds outside 1 to 10 have no place, which is why a loaded 12 leaves the knob at the default.
  EXPECT_EQ(KnobPlaceFor(0), std::nullopt);
  EXPECT_EQ(KnobPlaceFor(11), std::nullopt);
}

TEST_F(SetupFixture, ATrackClickStepsTowardsThePointerAndReadsTheSpeed) {
  LoadOrFail();
  presenter.Track_MouseDown(MouseButton::Left, 150);  // right of the knob's right edge, 129
  // A click moves the knob one step of 10.5, not to the pointer. The speed, 6 at 128.5, is read at
  // once, whereas a drag waits for the release.
  EXPECT_EQ(presenter.form().knobLeft, 128.5);
  EXPECT_EQ(presenter.mouseSpeed(), 6);
  EXPECT_TRUE(presenter.form().knobPressed);
  EXPECT_TRUE(presenter.form().trackBorder);
  presenter.Track_MouseUp();
  EXPECT_FALSE(presenter.form().knobPressed);

  presenter.Track_MouseDown(MouseButton::Left, 130);  // over the knob
  // A click inside the knob's width takes no step.
  EXPECT_EQ(presenter.form().knobLeft, 128.5);
  presenter.Track_MouseDown(MouseButton::Left, 80);
  // Two left clicks left of the knob take two steps, 128.5 to 118 to 107.5, which is speed 4.
  presenter.Track_MouseDown(MouseButton::Left, 80);
  EXPECT_EQ(presenter.form().knobLeft, 107.5);
  EXPECT_EQ(presenter.mouseSpeed(), 4);
  presenter.Track_MouseDown(MouseButton::Right, 80);  // no step
  EXPECT_EQ(presenter.form().knobLeft, 107.5);
}

TEST_F(SetupFixture, ARightClickOnTheTrackTakesTheSpeedOfTheKnobsPlace) {
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 12", {{"Player A", "/usr/bin/player-a"}}));
  LoadOrFail();
  // The right button takes no step but still reads the speed at the knob's place: 118 gives 5,
  // replacing the 12 from the file. The track border stays hidden.
  presenter.Track_MouseDown(MouseButton::Right, 20);
  EXPECT_EQ(presenter.mouseSpeed(), 5);
  EXPECT_FALSE(presenter.form().trackBorder);
}

TEST_F(SetupFixture, OfTwoProgramsWithOneNameDeviceTxtSelectsTheLater) {
  sim.files.PutFile(paths.mapFile, MapFile(MapSection("000", "Player A", "old-a") +
                                           MapSection("001", "Player B", "player-b") +
                                           MapSection("002", "Player A", "new-a")));
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 5", {{"Player A", "Not Set"}}));
  LoadOrFail();
  // Of the two Player A entries, the one from section 002 is chosen: index 3 counts None, the
  // first Player A and Player B before it.
  EXPECT_EQ(Slot(0).selected, 3);
  EXPECT_EQ(Slot(0).pathBox, "/usr/bin/new-a");
}

TEST_F(SetupFixture, AProgramTheMapDoesNotKnowBecomesNone) {
  // Names are matched with their case, so player a is not Player A and the slot falls back to
  // None.
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 5", {{"player a", "/usr/bin/player-a"}}));
  LoadOrFail();
  EXPECT_EQ(Slot(0).selected, 0);
  EXPECT_EQ(Slot(0).pathBox, "No application");
  EXPECT_EQ(presenter.slotProgram(0), "None");
}

TEST_F(SetupFixture, ADeviceTxtWithOneEntryLeavesTheOtherSlotsEmpty) {
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 4", {{"Player B", "/usr/bin/player-b"}}));
  LoadOrFail();
  EXPECT_EQ(Slot(0).selected, 2);
  for (int slot : {1, 2}) {
    // Slots the file does not mention show no selection, -1, and an empty path.
    EXPECT_EQ(Slot(slot).selected, -1);
    EXPECT_EQ(Slot(slot).pathBox, "");
  }
  // Such slots are saved as empty name and path lines, which keeps three entries in the file.
  presenter.CMDOK_Click();
  EXPECT_EQ(Device(), DeviceFile("CTRL MOUSE_MOVEMENT = 4",
                                 {{"Player B", "/usr/bin/player-b"}, {"", ""}, {"", ""}}));
}

TEST_F(SetupFixture, ASectionWithoutAppFileShiftsTheLaterDefaultPaths) {
  // Section 001 has no path line, so there is one default path fewer than there are programs, and
  // each later program takes the path of the one after it.
  const std::string noFile =
      "001App_Name = Player B\r\nApp_Class = PlayerB\r\n"
      "Play_ACTION = 00000020\r\n\r\n";
  sim.files.PutFile(paths.mapFile, MapFile(MapSection("000", "Player A", "player-a") + noFile +
                                           MapSection("002", "Player C", "player-c")));
  LoadOrFail();
  // Default paths are indexed like the list: None's comes first, then one for each section that
  // has a path line.
  EXPECT_EQ(presenter.lists(0).defaultPaths,
            (std::vector<std::string>{"No application", "/usr/bin/player-a", "/usr/bin/player-c"}));
  presenter.cboAppList_Click(0, 2);  // Player B
  // Player B, at index 2, reads the default at index 2, which is Player C's.
  EXPECT_EQ(Slot(0).pathBox, "/usr/bin/player-c");
  presenter.cboAppList_Click(0, 3);  // Player C
  // Index 3 is past the end of the default paths, so the box is empty while Player C stays chosen.
  EXPECT_EQ(Slot(0).pathBox, "");
  EXPECT_EQ(presenter.slotProgram(0), "Player C");
}

TEST_F(SetupFixture, ChoosingAnotherProgramShowsItsDefaultPathAndNoneShowsNoApplication) {
  sim.files.PutFile("/usr/bin/player-b", "");
  sim.desktop.programIcons["/usr/bin/player-b"] = kPlayerIcon;
  LoadOrFail();
  presenter.cboAppList_Click(1, 2);
  EXPECT_EQ(Slot(1).pathBox, "/usr/bin/player-b");
  EXPECT_EQ(presenter.slotProgram(1), "Player B");
  EXPECT_EQ(presenter.slotPath(1), "/usr/bin/player-b");
  EXPECT_EQ(Slot(1).face.kind, FaceKind::Icon);

  presenter.cboAppList_Click(1, 3);  // not installed: no icon, the name on the face
  EXPECT_EQ(Slot(1).pathBox, "/usr/bin/player-c");
  EXPECT_EQ(Slot(1).face.kind, FaceKind::Text);
  EXPECT_EQ(Slot(1).face.caption, "Player C");

  // None brings back the numbered caption and its wider rect.
  presenter.cboAppList_Click(1, 0);
  EXPECT_EQ(Slot(1).pathBox, "No application");
  EXPECT_EQ(Slot(1).face.caption, "Application 2");
  EXPECT_EQ(Slot(1).face.captionRect, (Rect{13, 21, 62, 12}));
}

TEST_F(SetupFixture, ReChoosingTheSlotsProgramKeepsAPathWithoutAFileElseTakesTheDefault) {
  sim.files.PutFile("/home/me/bin/player-b", "");
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 5", {{"Player A", "/home/me/gone/player-a"},
                                                   {"Player B", "/home/me/bin/player-b"}}));
  LoadOrFail();
  EXPECT_EQ(Slot(0).pathBox, "/home/me/gone/player-a");
  EXPECT_EQ(Slot(1).pathBox, "/home/me/bin/player-b");  // while loading, the slot path

  // The gone path has no file and is kept. The bin path is an existing file, so the default
  // replaces it.
  presenter.cboAppList_Click(0, 1);
  EXPECT_EQ(Slot(0).pathBox, "/home/me/gone/player-a");
  presenter.cboAppList_Click(1, 2);
  EXPECT_EQ(Slot(1).pathBox, "/usr/bin/player-b");
}

TEST_F(SetupFixture, TypedPathsAreWrittenAsTypedWithTheCommittedProgram) {
  LoadOrFail();
  presenter.cboAppList_Click(2, 1);
  presenter.label1_Change(2, "/Home/Me/Apps/Player A.AppImage");
  EXPECT_EQ(presenter.slotPath(2), "/usr/bin/player-a");  // typing commits nothing
  // Save writes the path box text, not the committed slot path, together with the committed
  // program name.
  presenter.CMDOK_Click();
  EXPECT_EQ(Device(), DeviceFile("CTRL MOUSE_MOVEMENT = 5",
                                 {{"None", "No application"},
                                  {"None", "No application"},
                                  {"Player A", "/Home/Me/Apps/Player A.AppImage"}}));
}

TEST_F(SetupFixture, BrowseStartsInTheProgramFilesDirectoryAndCommitsTheChosenFile) {
  sim.files.PutFile("/opt/Player/bin/Player", "");
  sim.desktop.programIcons["/opt/Player/bin/Player"] = kPlayerIcon;
  LoadOrFail();
  presenter.cboAppList_Click(0, 1);
  // The spaces around the browse result are trimmed before it is shown and committed.
  view.browseResult = "  /opt/Player/bin/Player ";
  presenter.Cmd_Browse_Click(0);
  EXPECT_EQ(view.browsedFrom, std::vector<std::string>{"/usr/bin/"});
  EXPECT_EQ(Slot(0).pathBox, "/opt/Player/bin/Player");
  EXPECT_EQ(presenter.slotPath(0), "/opt/Player/bin/Player");
  EXPECT_EQ(Slot(0).face.kind, FaceKind::Icon);

  // Cancelled: the path box keeps what it shows, typed text included, and is committed.
  view.browseResult.reset();
  presenter.label1_Change(0, "/opt/typed");
  presenter.Cmd_Browse_Click(0);
  EXPECT_EQ(Slot(0).pathBox, "/opt/typed");
  EXPECT_EQ(presenter.slotPath(0), "/opt/typed");
  // No file exists at the typed path, so the face shows the program name.
  EXPECT_EQ(Slot(0).face.kind, FaceKind::Text);
  EXPECT_EQ(Slot(0).face.caption, "Player A");
}

TEST_F(SetupFixture, TheFaceStartsTheProgramOrSaysItIsNotExecutable) {
  sim.files.PutFile("/usr/bin/player-a", "");
  LoadOrFail();
  presenter.cboAppList_Click(0, 1);
  // The face click starts the slot's committed path.
  presenter.Cmd_App_Click(0);
  EXPECT_EQ(sim.processes.starts, std::vector<std::string>{"/usr/bin/player-a"});
  EXPECT_TRUE(messageView.shown.empty());

  // The next start fails with this reason, which appears in the message after the path.
  sim.processes.failure = "Permission denied";
  presenter.Cmd_App_Click(0);
  // A path with no file is refused before any start is tried, so only two starts are recorded.
  presenter.cboAppList_Click(0, 2);  // not installed
  presenter.Cmd_App_Click(0);
  EXPECT_EQ(sim.processes.starts.size(), 2u);
  ASSERT_EQ(messageView.shown.size(), 2u);
  EXPECT_EQ(messageView.shown[0].title, "Sonavista - Device Setup");
  EXPECT_EQ(messageView.shown[0].text,
            "Program not executable\ncannot start /usr/bin/player-a: Permission denied");
  EXPECT_EQ(messageView.shown[1].text, "Program not executable\n/usr/bin/player-b: no such file");
}

TEST_F(SetupFixture, AFailedSaveSaysWhyKeepsTheWindowOpenAndLosesNothing) {
  const std::string device = DeviceFile("CTRL MOUSE_MOVEMENT = 3", {{"Player B", "/x/b"}});
  PutDevice(device);
  LoadOrFail();
  presenter.cboAppList_Click(0, 3);
  // Only the next write fails: the file keeps its old text, and the window stays open.
  sim.files.FailNextWrite("No space left on device");
  presenter.CMDOK_Click();
  EXPECT_FALSE(view.closed);
  EXPECT_EQ(Device(), device);
  ASSERT_EQ(sim.messages.texts().size(), 1u);
  EXPECT_NE(sim.messages.texts()[0].find("Cannot save the device setup: "), std::string::npos);
  EXPECT_NE(sim.messages.texts()[0].find("No space left on device"), std::string::npos);

  // The choices survive the failed save, so a second OK writes Player C.
  presenter.CMDOK_Click();
  EXPECT_TRUE(view.closed);
  EXPECT_NE(Device()->find("App_Name = Player C\r\n/usr/bin/player-c\r\n"), std::string::npos);
}

TEST_F(SetupFixture, APathWithALineBreakIsNotSaved) {
  LoadOrFail();
  // The save is refused, because the line break would add a line of its own to the file. Nothing
  // is written.
  presenter.label1_Change(1, "/opt/a\nApp_Name = Player B");
  presenter.CMDOK_Click();
  EXPECT_FALSE(view.closed);
  EXPECT_FALSE(Device().has_value());
  ASSERT_EQ(sim.messages.texts().size(), 1u);
  EXPECT_EQ(sim.messages.texts()[0],
            "Cannot save the device setup: the program or path of Application 2 holds a line "
            "break");
}

TEST_F(SetupFixture, AKeyLeftWithoutAProgramBeforeAnAssignedOneKeepsItsPlace) {
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 4", {{"Player B", "/usr/bin/player-b"}}));
  LoadOrFail();
  presenter.cboAppList_Click(2, 3);  // Player C on key 3; key 2 still shows no selection
  presenter.CMDOK_Click();
  ASSERT_TRUE(view.closed);
  // The unselected slot between two assigned ones is written as None with an empty path, so Player
  // C stays the third entry.
  EXPECT_EQ(Device(), DeviceFile("CTRL MOUSE_MOVEMENT = 4", {{"Player B", "/usr/bin/player-b"},
                                                             {"None", ""},
                                                             {"Player C", "/usr/bin/player-c"}}));

  // Reloading the written file keeps None in slot 2 and Player C in slot 3.
  SetupBench reopened;
  reopened.PutDevice(*Device());
  reopened.LoadOrFail();
  EXPECT_EQ(reopened.presenter.slotProgram(1), "None");
  EXPECT_EQ(reopened.presenter.slotProgram(2), "Player C");
}

TEST_F(SetupFixture, AnInvalidDeviceTxtEndsTheSetupToolBeforeTheWindowShows) {
  // A header-only file and a file without the mouse-speed line both fail the load with the same
  // message, before the view is presented.
  for (const std::string& text : {std::string("Multi-Media Control Device Setup File \r\n"),
                                  DeviceFile("CTRL SPEED = 5", {})}) {
    SetupBench bench;
    bench.PutDevice(text);
    EXPECT_FALSE(bench.presenter.Form_Load());
    EXPECT_EQ(bench.sim.messages.texts(),
              std::vector<std::string>{"Error !!!  Invalid Device file     "});
    EXPECT_EQ(bench.view.presented, 0);
  }
}

TEST_F(SetupFixture, AMapFileGoneBeforeTheWindowLoadsEndsTheSetupTool) {
  // Removing the map file set up by the fixture makes Form_Load end with the map error instead of
  // showing the window.
  sim.files.Remove(paths.mapFile);
  EXPECT_FALSE(presenter.Form_Load());
  EXPECT_EQ(sim.messages.texts(),
            std::vector<std::string>{"Error !!!  Control Map file Not Found     "});
  EXPECT_EQ(view.presented, 0);
}

TEST_F(SetupFixture, OpenShowsTheMapEditor) {
  LoadOrFail();
  presenter.cmd_edit_Click();
  EXPECT_EQ(view.editorShown, 1);
}

TEST_F(SetupFixture, ComingForwardRestoresAndActivatesTheWindow) {
  LoadOrFail();
  // Another window opens and the setup window is minimised, so coming forward has to restore it
  // first.
  sim.windows.Open({"xterm", "Terminal"});
  sim.windows.At(view.window).minimised = true;
  // The restore is recorded at once, but the activation shows only after the simulated window
  // manager settles.
  presenter.ComeForward();
  EXPECT_EQ(sim.windows.restored, std::vector<WindowId>{view.window});
  sim.windows.Settle();  // the window manager carries the activation out
  EXPECT_EQ(sim.windows.Active(), view.window);
}

}  // namespace
}  // namespace sv::testing
