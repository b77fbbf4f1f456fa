/*
 * Tests the About window as the tray presenter fills it, through a fake view that records each
 * form it presents. The tests cover the texts and colours, the receiver line with and without a
 * receiver, and the memory lines. They also check where the window is placed and where the cursor
 * goes, read while the window is open. Finally, remote keys are ignored while the window is open
 * and OK closes it.
 */
#include "BuildVersion.h"
#include "TrayFixture.h"

namespace sv::testing {
namespace {

class AboutFixture : public TrayFixture {
 protected:
  // Opens About from the tray menu and returns what the window showed.
  AboutForm OpenAbout() {
    // Opens the window through the tray menu, as a user would.
    tray.mFile_Click(kAbout);
    EXPECT_EQ(aboutView.presented.size(), 1u);
    // An empty form is returned when nothing was shown, so the checks that follow fail instead of
    // reading past the end.
    return aboutView.presented.empty() ? AboutForm{} : aboutView.presented.back();
  }
};

TEST_F(AboutFixture, ShowsTheProgramItsVersionAndTheConnectedReceiverInBlue) {
  StartOrFail();  // the receiver reports release 0x0105
  const AboutForm form = OpenAbout();
  EXPECT_EQ(form.title, "About Sonavista 100");
  EXPECT_EQ(form.lblAppName.text, "Sonavista 100");
  EXPECT_EQ(form.label1.text, "Quillon Technology Limited");
  // The macro is a string literal, so "V" joins it at compile time.
  EXPECT_EQ(form.lblProgramVersionValue.text, "V" SV_VERSION);
  EXPECT_EQ(form.lblReceiverVersion.text, "Receiver Version");
  EXPECT_EQ(form.lblReceiverVersionValue.text, "V1.05");
  EXPECT_TRUE(form.lblReceiverVersionValue.visible);
  for (const AboutLabel* blue : {&form.lblAppVersion, &form.lblProgramVersionValue,
                                 &form.lblReceiverVersion, &form.lblReceiverVersionValue}) {
    EXPECT_EQ(blue->colour, kBlue) << blue->text;
  }
  EXPECT_EQ(form.lblTotalMemory.colour, kOlive);
  EXPECT_EQ(form.lblAvailableMemory.colour, kOlive);
  EXPECT_EQ(form.background, (Colour{255, 240, 224}));
  // The value labels line up with their captions and with each other.
  EXPECT_EQ(form.lblProgramVersionValue.rect, (Rect{168, 80, 89, 17}));
  EXPECT_EQ(form.lblReceiverVersionValue.rect, (Rect{168, 100, 73, 17}));
}

TEST_F(AboutFixture, WithoutAReceiverTheLineTurnsRedAndTheValueIsHidden) {
  // The receiver is removed before the start, so the agent never sees it.
  sim.hid.Unplug(kReceiver);
  StartOrFail();
  const AboutForm form = OpenAbout();
  EXPECT_EQ(form.lblReceiverVersion.text, "Receiver is not connected !!!");
  EXPECT_EQ(form.lblReceiverVersion.colour, kRed);
  EXPECT_FALSE(form.lblReceiverVersionValue.visible);
}

TEST_F(AboutFixture, MemoryLinesShowWholeMegabytesAndTheFreeShare) {
  struct Case {
    std::uint64_t bytes;
    int load;
    const char* total;
    const char* available;
  };
  // Only whole megabytes count: 2048 MB less one byte shows 2047, and 1023 KB over 16 GB still
  // shows 16384. The free share is 100 minus the load, so 37 gives 63%.
  const Case cases[] = {
      {512ull << 20, 37, "Total Memory    512 MB", "Available           63%"},
      {(2048ull << 20) - 1, 0, "Total Memory    2047 MB", "Available           100%"},
      {(16ull << 30) + (1023ull << 10), 100, "Total Memory    16384 MB", "Available           0%"},
  };
  for (const Case& c : cases) {
    // A fresh bench per case, because memory is read from the desktop during the start.
    TrayBench b;
    b.sim.desktop.memory = {c.bytes, c.load};
    b.StartOrFail();
    b.tray.ShowAbout();
    ASSERT_EQ(b.aboutView.presented.size(), 1u);
    EXPECT_EQ(b.aboutView.presented[0].lblTotalMemory.text, c.total);
    EXPECT_EQ(b.aboutView.presented[0].lblAvailableMemory.text, c.available);
  }
}

TEST_F(AboutFixture, CentredWithTheCursorOnOkAllowingAQuarterInchForTheTitleBar) {
  struct Case {
    ScreenSize screen;
    Size frame;
    double dpi;
    Point topLeft;
    Point cursor;
  };
  // The corner is centred with halves dropped: (1280 - 300) / 2 = 490 and (1024 - 185) / 2 = 419.
  // The quarter inch is 24 pixels at 96 dots per inch and 30 at 120.
  const Case cases[] = {
      // OK is at 192, 136, 89 x 25: its centre is 236, 148 from the corner, plus 24 down.
      {{1280, 1024}, {300, 185}, 96, {490, 419}, {490 + 236, 419 + 148 + 24}},
      {{1280, 1024}, {302, 207}, 96, {489, 408}, {489 + 236, 408 + 148 + 24}},
      {{1920, 1080}, {300, 185}, 120, {810, 447}, {810 + 236, 447 + 148 + 30}},
  };
  for (const Case& c : cases) {
    TrayBench b;
    b.sim.desktop.screen = c.screen;
    b.sim.desktop.dotsPerInch = c.dpi;
    b.aboutView.frame = c.frame;
    b.StartOrFail();
    // This runs in place of the modal loop, so the cursor is checked while the window is up.
    b.aboutView.whileShown = [&] {
      EXPECT_EQ(b.tray.ActiveAgentWindow(), AgentWindow::About);
      EXPECT_EQ(b.sim.input.cursor, c.cursor);
    };
    b.tray.ShowAbout();
    // The window is moved exactly once, to the centred corner.
    EXPECT_EQ(b.aboutView.moves, std::vector{c.topLeft});
    EXPECT_TRUE(b.tray.ActiveWindowIsTray());
  }
}

TEST_F(AboutFixture, WhileOpenThePowerKeyAndApplicationKeysDoNothingAndOkCloses) {
  StartOrFail();
  aboutView.whileShown = [this] {
    Tick(kPower);
    Tick(kApplicationKey0);
    tray.about().cmdOk_Click();
  };
  tray.ShowAbout();
  // The power key opened no confirmation, and the application key started no program.
  EXPECT_EQ(shutDownView.shows, 0);
  EXPECT_TRUE(sim.processes.starts.empty());
  EXPECT_EQ(aboutView.unloads, 1);
  EXPECT_TRUE(tray.ActiveWindowIsTray());
}

}  // namespace
}  // namespace sv::testing
