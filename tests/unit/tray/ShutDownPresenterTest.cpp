#include "TrayFixture.h"

namespace sv::testing {
namespace {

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
    const Rect shutDown = shutDownView.ShutDownButtonOnScreen();
    EXPECT_TRUE(Inside(cursor, shutDown));
    // The remote's moves of 48 to 112 pixels to the right reach "Cancel", and no others.
    const Rect cancel{shutDown.left + 80, shutDown.top, 65, 25};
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
  EXPECT_TRUE(sim.power.requests.empty());
  IdleTick();
  Tick(kPower);
  EXPECT_EQ(shutDownView.shows, 2);
  EXPECT_EQ(shutDownView.unloads, 2);
}

// What "Shut down" asks of the system, by operating-system code and the system's answers.
TEST_F(TrayFixture, ShutDownRequestsByOperatingSystemAndAnswer) {
  struct Case {
    const char* name;
    std::optional<WindowsVersion> os;
    bool privilege;
    std::optional<std::string> failure;
    int privilegeChecks;
    std::vector<ShutDownKind> requests;
    bool timerRunsAfterwards;
  };
  const Case cases[] = {
      {"Windows 98 (code 2): shut down without privilege",
       WindowsVersion{4, 10},
       false,
       std::nullopt,
       0,
       {ShutDownKind::ShutDown},
       false},
      {"Windows 98, request refused",
       WindowsVersion{4, 10},
       true,
       "refused",
       0,
       {ShutDownKind::ShutDown},
       true},
      {"Windows XP (code 5): power off",
       WindowsVersion{5, 1},
       true,
       std::nullopt,
       1,
       {ShutDownKind::PowerOff},
       false},
      {"Linux (code 0): power off",
       std::nullopt,
       true,
       std::nullopt,
       1,
       {ShutDownKind::PowerOff},
       false},
      {"privilege not held: nothing asked", std::nullopt, false, std::nullopt, 1, {}, true},
      {"power-off request fails",
       std::nullopt,
       true,
       "Access denied",
       1,
       {ShutDownKind::PowerOff},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrayBench b;
    b.sim.version.SetOsVersion(c.os);
    b.sim.power.privilegeEnabled = c.privilege;
    b.sim.power.requestFailure = c.failure;
    b.StartOrFail();
    bool stillOpen = false;
    b.shutDownView.whileShown = [&] {
      b.tray.shutDown().cmdShutDown_Click();
      stillOpen = b.shutDownView.Loaded();
      EXPECT_EQ(b.agent.TimerRunning(), c.timerRunsAfterwards);
      if (c.timerRunsAfterwards) {
        const Point before = b.sim.input.cursor;
        b.Tick(kMouseMove, 0x05, 0x00);  // the remote works again: it can reach "Cancel"
        EXPECT_NE(b.sim.input.cursor, before);
      }
    };
    b.Tick(kPower);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(b.sim.power.privilegeChecks, c.privilegeChecks);
    EXPECT_EQ(b.sim.power.requests, c.requests);
  }
}

TEST(CentreForm, HalvesAreDropped) {
  EXPECT_EQ(CentreForm({1280, 1024}, {236, 85}), (Point{522, 469}));
  EXPECT_EQ(CentreForm({1281, 1025}, {236, 85}), (Point{522, 470}));
  EXPECT_EQ(CentreForm({800, 600}, {1000, 700}), (Point{-100, -50}));
  EXPECT_EQ(CentreOf({72, 48, 65, 25}), (Point{104, 60}));
}

}  // namespace
}  // namespace sv::testing
