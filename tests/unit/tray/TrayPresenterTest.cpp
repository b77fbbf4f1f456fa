/*
 * Tests the tray form's presenter against the fixture's fake tray view, fake dialog views and
 * simulated platform. Each test starts the agent, then drives the presenter through its entry
 * points (Activate, DoubleClick, TrayRightClick, mFile_Click, ShowAbout, Form_Unload) or through
 * simulated remote reports and suspend/resume. It then reads what the fakes recorded: pictures
 * set, menus popped, setup starts, dialogs brought forward and closes posted. A dialog counts as
 * open only while its view's whileShown callback runs, so a click made inside that callback
 * happens while the dialog is modal. Tests that need several separate starts build a fresh
 * TrayBench for each case.
 */
#include "TrayFixture.h"
#include "WindowTitles.h"

namespace sv::testing {
namespace {

using Picture = TrayPicture;

// Each run uses a fresh bench. pictures records every picture in the order it was set, so the
// program icon must come first and the link picture second. The tip, the menu colour and the power
// watch are set at load in both runs, and no notice is raised while a tray exists.
TEST_F(TrayFixture, LoadShowsTheProgramIconThenTheLinkStateWithTheAgentsTitle) {
  for (bool plugged : {true, false}) {
    SCOPED_TRACE(plugged ? "receiver plugged" : "receiver absent");
    TrayBench bench;
    // Unplugging before start makes the first link check find no receiver.
    if (!plugged) bench.sim.hid.Unplug(kReceiver);
    bench.StartOrFail();
    EXPECT_EQ(bench.trayView.pictures,
              (std::vector{Picture::Program,
                           plugged ? Picture::ReceiverConnected : Picture::ReceiverNotConnected}));
    EXPECT_EQ(bench.trayView.tip, "Sonavista 100");
    EXPECT_EQ(bench.trayView.menuColour, (Colour{253, 234, 225}));
    EXPECT_TRUE(bench.tray.ActiveWindowIsTray());
    EXPECT_TRUE(bench.sim.power.Watching());
    EXPECT_TRUE(bench.notices.empty());
  }
}

TEST_F(TrayFixture, WithoutATrayTheAgentSaysSoOnceAndStillFollowsSuspendAndResume) {
  // With no tray the view takes no icon. The presenter must then raise exactly one notice and set
  // the trayAppeared watcher.
  trayView.trayAvailable = false;
  StartOrFail();
  EXPECT_FALSE(tray.IconAdded());
  EXPECT_FALSE(trayView.shown);
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_TRUE(trayView.trayAppeared) << "not watching for a tray";
  // The remote still works without an icon: the mouse-move report is applied and moves the cursor.
  Tick(kMouseMove, 0x85, 0x00);  // the remote works
  EXPECT_GT(sim.input.cursor.x, 640);

  // Suspend stops the timer and closes the link even with no icon in place; only the first tick
  // after resume reopens the link.
  ASSERT_TRUE(sim.power.Suspend());
  EXPECT_FALSE(agent.TimerRunning());
  EXPECT_FALSE(agent.link().IsReceiverConnected());
  ASSERT_TRUE(sim.power.Resume());
  IdleTick();
  EXPECT_TRUE(agent.link().IsReceiverConnected());

  // Unload must drop both the tray watcher and the power watch, and must not raise a second
  // notice.
  tray.Form_Unload();
  EXPECT_FALSE(trayView.trayAppeared) << "still watching for a tray after the unload";
  EXPECT_FALSE(sim.power.Watching());
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(TrayFixture, ATrayThatStartsLaterGetsTheIconWithThePictureOfTheMoment) {
  trayView.trayAvailable = false;
  StartOrFail();  // the receiver is plugged in
  // The watcher is a std::function; its being set means the presenter is waiting for a tray.
  ASSERT_TRUE(trayView.trayAppeared);

  // The tray went away again before the icon could go in: the form looks on.
  trayView.trayAppeared();
  EXPECT_FALSE(tray.IconAdded());
  ASSERT_TRUE(trayView.trayAppeared) << "stopped watching for a tray";

  // Cleared so that only the pictures set when the icon goes in are counted.
  trayView.pictures.clear();
  trayView.TrayStarts();
  EXPECT_TRUE(tray.IconAdded());
  EXPECT_TRUE(trayView.shown);
  // The late icon gets only the current link picture, not the program icon first as at load.
  EXPECT_EQ(trayView.pictures, std::vector{Picture::ReceiverConnected});
  EXPECT_EQ(trayView.tip, "Sonavista 100");
  // With the icon in, the watcher is cleared, and notices keeps only the one from start-up.
  EXPECT_FALSE(trayView.trayAppeared);
  EXPECT_EQ(notices.size(), 1u);

  // The late icon follows later link changes and answers right clicks the same way as an icon
  // added at load.
  ASSERT_TRUE(sim.power.Suspend());
  EXPECT_EQ(trayView.pictures.back(), Picture::ReceiverNotConnected);
  trayView.menus = 0;
  tray.TrayRightClick();
  EXPECT_EQ(trayView.menus, 1);
}

// The icon takes the clicks of the tray it went into, also when that tray came late: a
// StatusNotifierItem panel that starts after the agent gets the single click its users make.
TEST_F(TrayFixture, AnIconThatWaitedTakesTheClicksOfTheTrayThatCame) {
  // The tray's kind is known only once it starts. The single Activate opens setup only for
  // StatusNotifierItem, so the expected starts are 1 and 0.
  for (TrayKind kind : {TrayKind::XEmbed, TrayKind::StatusNotifierItem}) {
    const bool notifierItem = kind == TrayKind::StatusNotifierItem;
    SCOPED_TRACE(notifierItem ? "StatusNotifierItem" : "XEmbed");
    TrayBench b;
    b.trayView.trayAvailable = false;
    b.StartOrFail();
    b.trayView.TrayStarts(kind);
    ASSERT_TRUE(b.tray.IconAdded());
    b.tray.Activate();
    EXPECT_EQ(b.SetupStarts(), notifierItem ? 1 : 0);
  }
}

TEST_F(TrayFixture, SuspendStopsTicksAndShowsNotConnectedResumeReconnectsOnTheFirstTick) {
  StartOrFail();
  // Button 0x21 leaves a nonzero previousButtonCode, which suspend must reset to 0.
  Tick(0x21);
  ASSERT_NE(agent.dispatcher().state().previousButtonCode, 0u);
  trayView.pictures.clear();

  ASSERT_TRUE(sim.power.Suspend());
  // Suspend sets exactly one picture: not connected.
  EXPECT_EQ(trayView.pictures, std::vector{Picture::ReceiverNotConnected});
  EXPECT_FALSE(agent.link().IsReceiverConnected());
  EXPECT_EQ(agent.dispatcher().state().previousButtonCode, 0u);
  // Fire returns false when no timer runs, which shows that suspend stopped the ticks.
  EXPECT_FALSE(sim.timer.Fire());

  ASSERT_TRUE(sim.power.Resume());
  // Resume restarts the timer at once, but the receiver is reopened only by the first tick.
  EXPECT_TRUE(agent.TimerRunning());
  IdleTick();
  EXPECT_TRUE(agent.link().IsReceiverConnected());
  EXPECT_EQ(trayView.pictures.back(), Picture::ReceiverConnected);
}

TEST_F(TrayFixture, RightClickFollowsTheSetupToolAndTheOpenDialog) {
  // Each case gives whether the setup tool's window exists, how the click is wrapped, and the
  // expected counts of setup starts, popped menus and front-bringings of each dialog.
  struct Case {
    const char* name;
    bool setupToolRunning;
    // Receives the click and runs it either directly or from inside a dialog's whileShown, so the
    // click lands while that dialog is modal.
    std::function<void(TrayBench&, std::function<void()>)> openDialog;  // runs the click inside
    int setupStarts, menus, shutDownForward, aboutForward;
  };
  auto none = [](TrayBench&, std::function<void()> click) { click(); };
  auto insideShutDown = [](TrayBench& b, std::function<void()> click) {
    // A power report read by the tick opens the shut-down window, whose whileShown then runs the
    // click.
    b.shutDownView.whileShown = click;
    b.Tick(kPower);
  };
  auto insideAbout = [](TrayBench& b, std::function<void()> click) {
    b.aboutView.whileShown = click;
    b.tray.ShowAbout();
  };
  // With the setup tool running, a right click gives one setup start and no menu, unless a dialog
  // is open, in which case only that dialog comes forward. With nothing running and nothing open,
  // the menu pops up.
  const Case cases[] = {
      {"setup tool running", true, none, 1, 0, 0, 0},
      {"setup tool running, About window open: OpenSetup brings it forward", true, insideAbout, 0,
       0, 0, 1},
      {"nothing open", false, none, 0, 1, 0, 0},
      {"shut-down window open", false, insideShutDown, 0, 0, 1, 0},
      {"About window open", false, insideAbout, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrayBench b;
    b.StartOrFail();
    // A Qt-class window with the setup tool's main title is what the presenter takes as the setup
    // tool running.
    if (c.setupToolRunning) b.sim.windows.Open({"Qt", std::string(kSetupMainWindowTitle)});
    c.openDialog(b, [&b] { b.tray.TrayRightClick(); });
    EXPECT_EQ(b.SetupStarts(), c.setupStarts);
    EXPECT_EQ(b.trayView.menus, c.menus);
    EXPECT_EQ(b.shutDownView.broughtToFront, c.shutDownForward);
    EXPECT_EQ(b.aboutView.broughtToFront, c.aboutForward);
  }
}

// StatusNotifierItem trays report no double click: their Activate (a single left click) stands
// for it, under the same rule while an agent dialog is open.
TEST_F(TrayFixture, ASingleClickOpensTheSetupToolOnlyOnStatusNotifierTrays) {
  struct Case {
    const char* name;
    TrayKind kind;
    bool aboutOpen;
    int setupStarts, aboutForward;
  };
  // Only on StatusNotifierItem does Activate open setup. With About open, that same click brings
  // About forward instead. On XEmbed it does nothing in either case.
  const Case cases[] = {
      {"XEmbed", TrayKind::XEmbed, false, 0, 0},
      {"XEmbed, About open", TrayKind::XEmbed, true, 0, 0},
      {"StatusNotifierItem", TrayKind::StatusNotifierItem, false, 1, 0},
      {"StatusNotifierItem, About open", TrayKind::StatusNotifierItem, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrayBench b;
    b.trayView.kind = c.kind;
    b.StartOrFail();
    if (c.aboutOpen) {
      b.aboutView.whileShown = [&b] { b.tray.Activate(); };
      b.tray.ShowAbout();
    } else {
      b.tray.Activate();
    }
    EXPECT_EQ(b.SetupStarts(), c.setupStarts);
    EXPECT_EQ(b.aboutView.broughtToFront, c.aboutForward);
  }
}

TEST_F(TrayFixture, DoubleClickStartsTheSetupToolUnlessADialogIsOpen) {
  StartOrFail();
  // A double click inside the open About starts nothing and brings About forward once.
  aboutView.whileShown = [this] { tray.DoubleClick(); };
  tray.ShowAbout();
  EXPECT_EQ(SetupStarts(), 0);
  EXPECT_EQ(aboutView.broughtToFront, 1);

  // Once About has closed, the same double click starts the setup tool.
  tray.DoubleClick();
  EXPECT_EQ(SetupStarts(), 1);
  EXPECT_TRUE(agent.TimerRunning());  // stopped only around the start
}

TEST_F(TrayFixture, MenuItemsActAndCloseDoesNothing) {
  StartOrFail();
  // Timer starts are counted first, so that any extra start caused by a menu choice would show.
  const int timerStarts = sim.timer.starts();
  // Choosing the separator or Close must do nothing: no setup start, no About, no posted close and
  // no timer restart.
  for (int item : {kSeparator, kClose}) {
    trayView.choice = item;
    tray.TrayRightClick();
  }
  tray.TrayRightClick();  // dismissed without a choice
  EXPECT_EQ(SetupStarts(), 0);
  EXPECT_EQ(aboutView.shows, 0);
  EXPECT_EQ(trayView.closesPosted, 0);
  EXPECT_EQ(sim.timer.starts(), timerStarts);

  trayView.choice = kOpenSetup;
  tray.TrayRightClick();
  EXPECT_EQ(SetupStarts(), 1);

  trayView.choice = kAbout;
  tray.TrayRightClick();
  EXPECT_EQ(aboutView.shows, 1);
}

TEST_F(TrayFixture, AboutChosenAgainWhileOpenBringsItForwardWithoutASecondCopy) {
  StartOrFail();
  // Inside the open About, both the menu entry and a direct ShowAbout must bring the one window
  // forward instead of opening a second. shows stays at 1 and broughtToFront reaches 2.
  aboutView.whileShown = [this] {
    EXPECT_EQ(tray.ActiveAgentWindow(), AgentWindow::About);
    tray.mFile_Click(kAbout);
    tray.ShowAbout();
  };
  tray.mFile_Click(kAbout);
  EXPECT_EQ(aboutView.shows, 1);
  EXPECT_EQ(aboutView.broughtToFront, 2);
  // Once About closes, the tray is the active window again.
  EXPECT_TRUE(tray.ActiveWindowIsTray());
}

TEST_F(TrayFixture, ExitPostsTheCloseAndTheUnloadEndsEverything) {
  StartOrFail();
  // Exit only posts the close. The timer and the link stay up until Form_Unload runs.
  tray.mFile_Click(kExit);
  EXPECT_EQ(trayView.closesPosted, 1);
  EXPECT_FALSE(trayView.unloaded);  // not before the menu's handler has returned
  EXPECT_TRUE(agent.TimerRunning());

  // Unload stops the timer, closes the link, hides the icon and drops the power watch.
  tray.Form_Unload();
  EXPECT_FALSE(agent.TimerRunning());
  EXPECT_FALSE(agent.link().IsReceiverConnected());
  EXPECT_FALSE(trayView.shown);
  EXPECT_FALSE(sim.power.Watching());
  EXPECT_TRUE(trayView.unloaded);
}

// An ending signal unloads the form as Exit does, also while start-up shows its first-run
// message: start-up then ends there, with the icon gone and the receiver closed.
TEST_F(TrayFixture, AnUnloadDuringAStartUpMessageEndsStartUpWithEverythingClosed) {
  // Without the device file, start-up shows a first-run message. Unloading from inside that
  // message makes Start return false.
  sim.files.Remove("/opt/sonavista/config/device.txt");
  sim.messages.WhileShown([this] { tray.Form_Unload(); });
  EXPECT_FALSE(agent.Start());
  EXPECT_TRUE(tray.Unloaded());
  EXPECT_TRUE(trayView.unloaded);
  EXPECT_FALSE(trayView.shown);
  EXPECT_FALSE(agent.TimerRunning());
  EXPECT_FALSE(agent.link().IsReceiverConnected());
  EXPECT_EQ(SetupStarts(), 0);
  // Only that one message is shown, so start-up went no further after the unload.
  EXPECT_EQ(sim.messages.texts().size(), 1u);
}

TEST_F(TrayFixture, ExitWhileTheShutDownWindowIsOpenIsRefusedWithABeep) {
  StartOrFail();
  // The beep count is read inside the open window, so that only the beep from the refused Exit is
  // counted.
  int beepsBefore = 0;
  shutDownView.whileShown = [&] {
    beepsBefore = sim.desktop.beeps;
    tray.mFile_Click(kExit);
  };
  // The power report read by this tick opens the shut-down window.
  Tick(kPower);
  EXPECT_EQ(sim.desktop.beeps, beepsBefore + 1);
  EXPECT_EQ(shutDownView.broughtToFront, 1);
  EXPECT_EQ(trayView.closesPosted, 0);
  EXPECT_TRUE(agent.TimerRunning());
}

TEST_F(TrayFixture, ExitIsRefusedForAnyWindowTitledAsTheShutDownWindow) {
  StartOrFail();
  // Exit is refused by window title alone: a window of another class with the shut-down title also
  // blocks it.
  sim.windows.Open({"Other", "Sonavista - Shut Down"});
  tray.mFile_Click(kExit);
  EXPECT_EQ(trayView.closesPosted, 0);
  EXPECT_EQ(sim.desktop.beeps, 1);
}

TEST_F(TrayFixture, UnloadWhileADialogIsOpenClosesIt) {
  StartOrFail();
  // Unloading inside the shut-down window must unload that window exactly once and stop the
  // agent's timer.
  shutDownView.whileShown = [this] { tray.Form_Unload(); };
  Tick(kPower);
  EXPECT_EQ(shutDownView.unloads, 1);
  EXPECT_TRUE(trayView.unloaded);
  EXPECT_FALSE(agent.TimerRunning());

  // The same check for About, on a fresh bench: afterwards the tray is the active window again.
  TrayBench b;
  b.StartOrFail();
  b.aboutView.whileShown = [&b] { b.tray.Form_Unload(); };
  b.tray.ShowAbout();
  EXPECT_EQ(b.aboutView.unloads, 1);
  EXPECT_TRUE(b.tray.ActiveWindowIsTray());
}

}  // namespace
}  // namespace sv::testing
