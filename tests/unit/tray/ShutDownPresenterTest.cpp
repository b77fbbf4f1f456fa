/*
 * Tests the shut-down confirmation that the power key opens. The tests check where it appears and
 * where the cursor goes, and that only mouse and volume keys act while it is open. Cancel closes
 * it, and "Shut down" sends a request that depends on the operating system and the privilege. The
 * system answers later, through the simulated power service. The timer that reads the remote stops
 * while a request is pending. It starts again on a refusal, even one that arrives after Cancel.
 */
#include "TrayFixture.h"

namespace sv::testing {
namespace {

// The right and bottom edges are outside the rectangle, so a width of 65 covers left through left
// + 64.
bool Inside(Point p, Rect r) {
  return p.x >= r.left && p.x < r.left + r.width && p.y >= r.top && p.y < r.top + r.height;
}

TEST_F(TrayFixture, PowerKeyOpensTheConfirmationCentredTopMostWithABeepAndTheCursorOnShutDown) {
  StartOrFail();
  shutDownView.whileShown = [this] {
    EXPECT_EQ(tray.ActiveAgentWindow(), AgentWindow::ShutDown);
    EXPECT_TRUE(shutDownView.topMost);
    EXPECT_EQ(sim.desktop.beeps, 1);
    // Centred: (1280 - 236) / 2 and (1024 - 85) / 2, the half dropped.
    EXPECT_EQ(shutDownView.moves, (std::vector{Point{522, 469}}));
    const Point cursor = sim.input.cursor;
    // The bench's onShown has placed the cursor using this same button rectangle.
    const Rect shutDown = shutDownView.ShutDownButtonOnScreen();
    EXPECT_TRUE(Inside(cursor, shutDown));
    // The remote's moves of 48 to 112 pixels to the right reach "Cancel", and no others.
    const Rect cancel{shutDown.left + 80, shutDown.top, 65, 25};
    // 47 and 113 are the nearest moves on either side that must miss.
    for (int dx : {47, 48, 112, 113}) {
      EXPECT_EQ(Inside({cursor.x + dx, cursor.y}, cancel), dx >= 48 && dx <= 112) << dx;
    }
  };
  Tick(kPower);
  EXPECT_EQ(shutDownView.shows, 1);
  EXPECT_TRUE(tray.ActiveWindowIsTray());
}

TEST_F(TrayFixture, WhileTheConfirmationIsOpenOnlyMouseAndVolumeKeysAct) {
  StartOrFail();
  shutDownView.whileShown = [this] {
    IdleTick();
    Tick(kPower);  // a second power key does nothing
    Tick(kApplicationKey0);
    const Point before = sim.input.cursor;
    Tick(kMouseMove, 0x85, 0x00);
    EXPECT_NE(sim.input.cursor, before);
    // The double-click and the Open Setup menu item bring the confirmation to the front instead of
    // starting the setup tool: two bring-forwards and no starts.
    tray.DoubleClick();
    tray.mFile_Click(kOpenSetup);
  };
  Tick(kPower);
  EXPECT_EQ(shutDownView.shows, 1);
  EXPECT_TRUE(sim.processes.starts.empty());
  EXPECT_EQ(shutDownView.broughtToFront, 2);
}

TEST_F(TrayFixture, CancelClosesTheConfirmationAndThePowerKeyOpensItAgain) {
  StartOrFail();
  shutDownView.whileShown = [this] {
    tray.shutDown().cmdCancel_Click();
    EXPECT_FALSE(shutDownView.Loaded());
  };
  Tick(kPower);
  EXPECT_TRUE(tray.ActiveWindowIsTray());
  // Cancel asked nothing of the power service.
  EXPECT_TRUE(sim.power.requests.empty());
  IdleTick();
  Tick(kPower);
  EXPECT_EQ(shutDownView.shows, 2);
  // Each show ends with one unload, whether by Cancel or by the dialog closing.
  EXPECT_EQ(shutDownView.unloads, 2);
}

// What "Shut down" asks of the system, by operating-system code and the system's answers. The
// answer comes later: meanwhile the window stays open, the timer stays stopped and further clicks
// ask nothing more.
TEST_F(TrayFixture, ShutDownRequestsByOperatingSystemAndAnswer) {
  struct Case {
    const char* name;
    std::optional<WindowsVersion> os;
    bool privilege;
    Result<void> answer;
    // How many times the privilege is checked: never for Windows 98, and once otherwise.
    int privilegeChecks;
    std::vector<ShutDownKind> requests;
    std::vector<std::string> notices;  // and the timer runs again
  };
  // On Windows 98 a ShutDown is asked without checking the privilege. Windows XP and Linux check
  // the privilege once and ask for PowerOff. Without the privilege nothing is asked and a notice
  // explains why.
  const Case cases[] = {
      {"Windows 98 (code 2): shut down without privilege",
       WindowsVersion{4, 10},
       false,
       {},
       0,
       {ShutDownKind::ShutDown},
       {}},
      {"Windows 98, request refused",
       WindowsVersion{4, 10},
       true,
       Error{"refused"},
       0,
       {ShutDownKind::ShutDown},
       {"cannot shut down: refused"}},
      {"Windows XP (code 5): power off",
       WindowsVersion{5, 1},
       true,
       {},
       1,
       {ShutDownKind::PowerOff},
       {}},
      {"Linux (code 0): power off", std::nullopt, true, {}, 1, {ShutDownKind::PowerOff}, {}},
      {"privilege not held: nothing asked",
       std::nullopt,
       false,
       {},
       1,
       {},
       {"cannot shut down: the system does not permit it"}},
      {"power-off request refused",
       std::nullopt,
       true,
       Error{"PowerOff: org.freedesktop.DBus.Error.AccessDenied: Access denied"},
       1,
       {ShutDownKind::PowerOff},
       {"cannot shut down: PowerOff: org.freedesktop.DBus.Error.AccessDenied: Access denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrayBench b;
    b.sim.version.SetOsVersion(c.os);
    b.sim.power.privilegeEnabled = c.privilege;
    b.StartOrFail();
    ShutDownPresenter& shutDown = b.tray.shutDown();
    // Only a request that was made and accepted leaves the timer stopped. A refusal, or a request
    // never made, gives the remote back.
    const bool stoppedAfterwards = !c.requests.empty() && c.answer.ok();
    b.shutDownView.whileShown = [&] {
      shutDown.cmdShutDown_Click();
      if (!c.requests.empty()) {
        EXPECT_TRUE(shutDown.RequestPending());
        EXPECT_FALSE(b.agent.TimerRunning());
        // A second click while the request is pending asks nothing more, so there is still one
        // request.
        shutDown.cmdShutDown_Click();
        EXPECT_EQ(b.sim.power.requests.size(), 1u);
        ASSERT_TRUE(b.sim.power.Answer(c.answer));
      }
      EXPECT_FALSE(shutDown.RequestPending());
      EXPECT_TRUE(b.shutDownView.Loaded());
      EXPECT_EQ(b.agent.TimerRunning(), !stoppedAfterwards);
      if (!stoppedAfterwards) {
        const Point before = b.sim.input.cursor;
        b.Tick(kMouseMove, 0x05, 0x00);  // the remote works again: it can reach "Cancel"
        EXPECT_NE(b.sim.input.cursor, before);
      }
      shutDown.cmdCancel_Click();
    };
    b.Tick(kPower);
    EXPECT_EQ(b.sim.power.privilegeChecks, c.privilegeChecks);
    EXPECT_EQ(b.sim.power.requests, c.requests);
    EXPECT_EQ(b.notices, c.notices);
    std::vector<std::string> messages;
    // Each notice becomes a user message with its "cannot shut down: " prefix replaced.
    for (const auto& notice : c.notices) {
      messages.push_back("The computer could not be shut down: " +
                         notice.substr(std::string_view("cannot shut down: ").size()));
    }
    EXPECT_EQ(b.sim.messages.texts(), messages);
    for (const auto& shown : b.sim.messages.shown()) EXPECT_EQ(shown.caption, "Sonavista 100");
  }
}

// Cancel closes the window while the system has not answered yet; a refusal that comes later
// still gives the remote back.
TEST_F(TrayFixture, ARefusalAfterCancelStillStartsTheTimerAgain) {
  StartOrFail();
  shutDownView.whileShown = [this] {
    tray.shutDown().cmdShutDown_Click();
    tray.shutDown().cmdCancel_Click();
  };
  Tick(kPower);
  EXPECT_TRUE(tray.ActiveWindowIsTray());
  // The timer stays stopped after Cancel, until the system answers.
  EXPECT_FALSE(agent.TimerRunning());
  ASSERT_TRUE(sim.power.Answer(Error{"Interactive authentication required."}));
  EXPECT_TRUE(agent.TimerRunning());
  IdleTick();
  Tick(kPower);  // and the power key opens the confirmation again
  EXPECT_EQ(shutDownView.shows, 2);
}

TEST(CentreForm, HalvesAreDropped) {
  // (1280 - 236) / 2 = 522 and (1025 - 85) / 2 = 470, with the halves dropped.
  EXPECT_EQ(CentreForm({1280, 1024}, {236, 85}), (Point{522, 469}));
  EXPECT_EQ(CentreForm({1281, 1025}, {236, 85}), (Point{522, 470}));
  // A form larger than the screen gets a negative corner: (800 - 1000) / 2 = -100.
  EXPECT_EQ(CentreForm({800, 600}, {1000, 700}), (Point{-100, -50}));
  // The centre is the left edge plus half the width, 72 + 32 = 104, and the top plus half the
  // height, 48 + 12 = 60.
  EXPECT_EQ(CentreOf({72, 48, 65, 25}), (Point{104, 60}));
}

}  // namespace
}  // namespace sv::testing
