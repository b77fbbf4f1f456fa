/*
 * Tests the setup tool's services and layout helpers against a simulated platform that the fixture
 * provides as `sim`. The message window's layout is computed from the label size, the title width,
 * the screen and the display scale. Warnings go both to the message display and to the `reported`
 * list. The display scale comes from the desktop's dots per inch. File icons and configuration
 * reads are checked against the simulated files. Caption sizes depend on the caption's length and
 * on some exact names.
 */
#include "SetupFixture.h"
#include "SlotFace.h"

namespace sv::testing {
namespace {

// The last member of each expected layout is the window's corner, centred on 1280 x 1024 with
// halves dropped. For example, (1280 - 160) / 2 = 560 and (1024 - 86) / 2 = 469. In the scaled
// case, (1024 - 117) / 2 = 453.5 gives 453. The button's width and height scale too: 81 x 1.25 =
// 101.25 gives 101.
TEST(MessageLayout, TheWindowFitsTheLabelAndTheTitleAndIsAtLeast2400TwipsWide) {
  struct Case {
    Size label;
    // A width in pixels rather than text. In the third case it alone sets the window width, 250.
    int title;
    float scale;
    MessageLayout layout;
  };
  // At 96 dots per inch a pixel is 15 twips: 2400 twips are 160 pixels, the margin 480 is 32.
  const Case cases[] = {
      {{24, 13}, 100, 1.0f, {{160, 86}, {65, 16, 24, 13}, {39, 45, 81, 25}, {560, 469}}},
      {{300, 26}, 100, 1.0f, {{332, 99}, {13, 16, 300, 26}, {125, 58, 81, 25}, {474, 462}}},
      // A title wider than the text widens the window.
      {{24, 13}, 250, 1.0f, {{250, 86}, {110, 16, 24, 13}, {84, 45, 81, 25}, {515, 469}}},
      // At 120 dots per inch a pixel is 12 twips.
      {{300, 26}, 100, 1.25f, {{340, 117}, {17, 20, 300, 26}, {119, 66, 101, 31}, {470, 453}}},
  };
  for (const auto& c : cases) {
    const MessageLayout layout = LayOutMessage(c.label, c.title, {1280, 1024}, c.scale);
    EXPECT_EQ(layout, c.layout) << c.label.width << " at " << c.scale;
    // Ok has as much room below it as above it.
    const int above = layout.button.top - (layout.label.top + layout.label.height);
    const int below = layout.window.height - (layout.button.top + layout.button.height);
    EXPECT_EQ(above, below) << c.label.width << " at " << c.scale;
  }
}

TEST_F(SetupFixture, AWarningsTextGoesToStandardErrorAsWell) {
  // The same text is expected in the shown messages and in `reported`, unchanged and without extra
  // lines.
  services.ShowWarning("Cannot save the device setup: cannot write /c/device.txt: Disk full");
  EXPECT_EQ(sim.messages.texts(),
            std::vector<std::string>{"Cannot save the device setup: "
                                     "cannot write /c/device.txt: Disk full"});
  EXPECT_EQ(reported, std::vector<std::string>{"Cannot save the device setup: "
                                               "cannot write /c/device.txt: Disk full"});
}

TEST_F(SetupFixture, ShowMessageLaysTheWindowOutForItsText) {
  services.ShowMessage("Program not executable");
  ASSERT_EQ(messageView.shown.size(), 1u);
  EXPECT_EQ(messageView.shown[0].title, "Sonavista - Device Setup");
  // The expected layout comes from LayOutMessage itself, so this pins the inputs ShowMessage
  // passes rather than the arithmetic, which the first test covers.
  EXPECT_EQ(messageView.shown[0].layout, LayOutMessage({132, 13}, 7 * 24 + 90, {1280, 1024}, 1.0f));
}

TEST_F(SetupFixture, TheDisplayScaleIsThePixelsPerInchOver96) {
  for (auto [dpi, scale] : {std::pair{96.0, 1.0f}, {120.0, 1.25f}, {144.0, 1.5f}}) {
    sim.desktop.dotsPerInch = dpi;
    // The scale is read from the desktop only when ComputeDisplayScale runs, so it must be called
    // again after changing the dots per inch. For example, 120 / 96 = 1.25.
    services.ComputeDisplayScale();
    EXPECT_EQ(services.displayScale(), scale) << dpi;
  }
}

TEST_F(SetupFixture, AFileIconNeedsAFileWithADesktopIcon) {
  sim.files.PutFile("/usr/bin/player-a", "");
  sim.files.PutFile("/usr/bin/player-b", "");
  sim.desktop.programIcons["/usr/bin/player-a"] = kPlayerIcon;
  sim.desktop.programIcons["/usr/bin/gone"] = kPlayerIcon;
  // An icon needs both parts: player-b exists but has no icon, and "gone" has an icon but no file.
  // A blank or empty path yields nothing either.
  EXPECT_EQ(services.DrawFileIcon("/usr/bin/player-a"), kPlayerIcon);
  EXPECT_EQ(services.DrawFileIcon("/usr/bin/player-b"), std::nullopt);
  EXPECT_EQ(services.DrawFileIcon("/usr/bin/gone"), std::nullopt);
  EXPECT_EQ(services.DrawFileIcon("   "), std::nullopt);
  EXPECT_EQ(services.DrawFileIcon(""), std::nullopt);
}

TEST_F(SetupFixture, ConfigFilesAreReadWhenTheyExist) {
  EXPECT_EQ(services.OpenMapFile(), kThreePlayers);
  // A missing device file gives an empty result and, as the next check shows, reports nothing.
  EXPECT_EQ(services.OpenDeviceFile(), std::nullopt);
  EXPECT_TRUE(reported.empty());
}

TEST(CheckWidth, TheCaptionIsSizedByItsLengthAndSomeNames) {
  struct Case {
    std::string caption;
    Size size;
  };
  // The height grows by line: up to 10 characters give 12, 11 to 23 give 26, and 24 or more give
  // 38. The width is 54 unless the name is one of those listed, and that match is case-sensitive,
  // as the two Sonique cases show.
  const Case cases[] = {
      {"", {54, 12}},
      {"Player ABC", {54, 12}},
      {"Player ABCD", {54, 26}},
      {"VLC media player", {54, 26}},
      {std::string(23, 'x'), {54, 26}},
      {std::string(24, 'x'), {54, 38}},
      {"Vidéo Play", {54, 12}},  // 10 characters, 11 bytes
      {"Quintessential Player 4", {68, 26}},
      {"Musicmatch Jukebox 8", {57, 26}},
      {"Musicmatch Jukebox 8.2 Plus", {57, 38}},
      {"Winamp 2/5", {64, 12}},
      {"Winamp 3", {48, 12}},
      {"Direct DVD 5", {64, 12}},
      {"Foobar 2000", {64, 12}},
      {"Sonique 1.9", {64, 12}},
      {"sonique 1.9", {54, 26}},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionSize(c.caption, 1.0f), c.size) << c.caption;
  // The scale multiplies both sides: 48 x 1.25 = 60 and 12 x 1.25 = 15.
  EXPECT_EQ(CaptionSize("Winamp 3", 1.25f), (Size{60, 15}));
}

}  // namespace
}  // namespace sv::testing
