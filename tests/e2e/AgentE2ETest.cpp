// The real agent on a private desktop (Xvfb with openbox, PulseAudio with a null sink), driven
// by the real virtual remote. Run under scripts/with-test-services.sh.
//
// Every step waits on something observable: the agent's --verbose lines (one per button that
// acts, in the order the reports were read), the remote's output, the test clients' logs, or
// what xdotool and pactl report. Where a step has no line of its own (a mouse report, a button
// that must do nothing), a later button with a line of its own marks that the agent has read
// every report before it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "BuildVersion.h"
#include "ConfigFile.h"
#include "DesktopProbe.h"
#include "FaultFixture.h"
#include "LineProcess.h"
#include "LongTests.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using desktop::Point;

constexpr char kSetupWindowTitle[] = "Sonavista - Device Setup V" SV_VERSION;

const std::string& kMapping = kTestPlayersMapping;

// Whether a test client's log says that it has the keyboard focus now.
bool HasFocus(const std::vector<std::string>& log) {
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    if (*it == "focus in") return true;
    if (*it == "focus out") return false;
  }
  return false;
}

template <typename T>
std::vector<T> From(const std::vector<T>& all, std::size_t first) {
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
}

class AgentE2E : public AgentTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AgentTest::SetUp());
    install_.PutConfigFile("mapping.txt", kMapping);
    install_.PutConfigFile("device.txt", DeviceText(5));
  }

  void TearDown() override { EndAgentRun(agent_, remote_, Logs() + "/", HasFailure()); }

  // Replaces device.txt as the setup tool does, so that the agent never reads half a file.
  void ReplaceDevice(int speed) {
    install_.PutConfigFile("device.txt.new", DeviceText(speed));
    fs::rename(ConfigPath("device.txt.new"), ConfigPath("device.txt"));
  }

  void StartConnected() {
    ASSERT_TRUE(StartRemote()) << remote_.Transcript();
    ASSERT_TRUE(StartAgent(agent_));
    ASSERT_TRUE(AwaitConnected(agent_, Socket())) << agent_.Transcript();
  }

  // The agent's next line about a button (skipping link, mouse and other lines).
  std::string NextButtonLine() {
    return agent_.Next(IsKeyOrVolumeLine).value_or("(no button line in time)");
  }

  // Application key 1 starts the test player; returns its log once its window is mapped.
  std::string StartPlayer() {
    Press("press app1");
    EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): started Test player");
    std::string log;
    EXPECT_TRUE(WaitUntil([&] {
      auto logs = LogsOf("player");
      if (logs.size() == 1) log = logs[0];
      return !log.empty() && MappedWindow(ReadLogLines(log)) != 0;
    })) << "the player's window did not appear";
    return log;
  }

  // Marks: application key 1 of the running player has a line of its own and no other effect.
  // Lines before it are left for the caller to count.
  void BringPlayerForward() {
    Press("press app1");
    EXPECT_EQ(
        agent_.NextStartingWith("application key 0 (0x01000000): ").value_or("(no line in time)"),
        "application key 0 (0x01000000): brought forward Test player");
  }

  // Marks while the player is not running: its program button finds no window.
  void ProgramButtonWithoutWindow() {
    Press("press btn1");
    EXPECT_EQ(NextButtonLine(), "program button 0 (0x02000000): no window of class svplayer");
  }

  // Runs `script` and expects `strokes` key strokes: as many agent lines `line`, and the
  // player's log gains `stroke` that many times and nothing else.
  void ExpectStrokes(const std::string& log, const std::string& script, const std::string& line,
                     const std::vector<std::string>& stroke, int strokes) {
    const std::size_t from = agent_.ReadPosition();
    const std::size_t before = KeyEvents(ReadLogLines(log)).size();
    Press(script);
    BringPlayerForward();
    const auto said = From(agent_.Lines(), from);
    EXPECT_EQ(std::count(said.begin(), said.end(), line), strokes);
    std::vector<std::string> expected;
    for (int i = 0; i < strokes; ++i) expected.insert(expected.end(), stroke.begin(), stroke.end());
    WaitUntil([&] { return KeyEvents(ReadLogLines(log)).size() >= before + expected.size(); });
    EXPECT_EQ(From(KeyEvents(ReadLogLines(log)), before), expected);
  }

  // Presses program buttons 1 (Ctrl+P) and 3 (Space) in turn, `presses` times, each once
  // `before` has run, and expects every key of every stroke, modifiers included, at the player
  // and nowhere else.
  void ExpectEveryStrokeAtThePlayer(const std::string& log, TestClient& other, int presses,
                                    const std::function<void()>& before) {
    struct Stroke {
      const char* button;
      const char* line;
      std::vector<std::string> events;
    };
    const Stroke strokes[] = {
        {"btn1",
         "program button 0 (0x02000000): key stroke 00001150 to svplayer",
         {"press Control_L state 0x0", "press p state 0x4", "release p state 0x4",
          "release Control_L state 0x4"}},
        {"btn3",
         "program button 2 (0x02000002): key stroke 00000020 to svplayer",
         {"press space state 0x0", "release space state 0x0"}},
    };
    for (int press = 0; press < presses; ++press) {
      SCOPED_TRACE("press " + std::to_string(press + 1));
      const Stroke& stroke = strokes[press % 2];
      before();
      if (HasFatalFailure()) return;
      const std::size_t atPlayer = KeyEvents(ReadLogLines(log)).size();
      const std::size_t elsewhere = KeyEvents(other.Log()).size();
      Press(std::string("press ") + stroke.button);
      EXPECT_EQ(NextButtonLine(), stroke.line);
      // Every key arrives somewhere: wait for all of them, wherever they land.
      WaitUntil([&] {
        return KeyEvents(ReadLogLines(log)).size() - atPlayer + KeyEvents(other.Log()).size() -
                   elsewhere >=
               stroke.events.size();
      });
      EXPECT_EQ(From(KeyEvents(ReadLogLines(log)), atPlayer), stroke.events);
      EXPECT_EQ(From(KeyEvents(other.Log()), elsewhere), std::vector<std::string>{});
    }
  }
};

TEST_F(AgentE2E, ApplicationKeyStartsTheProgramOnceThenBringsItForward) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::size_t from = agent_.ReadPosition();
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  // The link is paused around the start, and said so: it is no receiver fault.
  const std::vector<std::string> lines(agent_.Lines().begin() + from, agent_.Lines().end());
  const std::string paused = "receiver paused while starting " + Dir() + "/player";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), paused), 1) << agent_.Transcript();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "receiver resumed"), 1) << agent_.Transcript();
  for (const auto& line : lines) {
    EXPECT_EQ(line.rfind("receiver disconnected", 0), std::string::npos) << line;
  }
  const unsigned long player = MappedWindow(ReadLogLines(log));
  EXPECT_EQ(ProcessesWith(Logs() + "/player.").size(), 1u);

  TestClient cover("svcover", "Cover", Logs() + "/cover.log");
  const unsigned long coverWindow = cover.Window();
  ASSERT_NE(coverWindow, 0u);
  ASSERT_TRUE(WaitUntil([&] { return desktop::ActiveWindow() == coverWindow; }));

  BringPlayerForward();
  EXPECT_TRUE(WaitUntil([&] { return desktop::ActiveWindow() == player; }))
      << "active window " << desktop::ActiveWindow() << ", player " << player;
  EXPECT_TRUE(WaitUntil([&] {
    auto order = desktop::StackingOrder();
    auto above = std::find(order.begin(), order.end(), coverWindow);
    return above != order.end() && std::find(above, order.end(), player) != order.end();
  })) << "the player is not above the other window";
  EXPECT_EQ(ProcessesWith(Logs() + "/player.").size(), 1u);
  EXPECT_EQ(LogsOf("player").size(), 1u) << "a second copy was started";
}

// A program that is gone or may not be run is told on standard error (with or without
// --verbose), and each press tells it again.
TEST_F(AgentE2E, AnApplicationKeyWhoseProgramCannotStartSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string other = Dir() + "/other";
  fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  Press("press app2");
  EXPECT_TRUE(agent_.Next(Is("sonavista: cannot start " + other + ": Permission denied")))
      << agent_.Transcript();
  fs::remove(other);
  Press("press app2");
  EXPECT_TRUE(agent_.Next(Is("sonavista: cannot start " + other + ": no such file")))
      << agent_.Transcript();
  EXPECT_TRUE(LogsOf("other").empty());
}

TEST_F(AgentE2E, ProgramButtonsSendTheCurrentProgramsKeyStroke) {
  struct Case {
    const char* button;
    const char* line;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"btn1",
       "program button 0 (0x02000000): key stroke 00001150 to svplayer",
       {"press Control_L state 0x0", "press p state 0x4", "release p state 0x4",
        "release Control_L state 0x4"}},
      {"btn2",
       "program button 1 (0x02000001): key stroke 00101146 to svplayer",
       {"press Control_L state 0x0", "press Shift_L state 0x4", "press f state 0x5",
        "release f state 0x5", "release Shift_L state 0x5", "release Control_L state 0x4"}},
      // No modifier: the stroke is the key alone.
      {"btn3",
       "program button 2 (0x02000002): key stroke 00000020 to svplayer",
       {"press space state 0x0", "release space state 0x0"}},
      // Three modifiers, pressed Alt, Ctrl, Shift as the code orders them, released backwards.
      {"btn5",
       "program button 4 (0x02000004): key stroke 1011124e to svplayer",
       {"press Alt_L state 0x0", "press Control_L state 0x8", "press Shift_L state 0xc",
        "press n state 0xd", "release n state 0xd", "release Shift_L state 0xd",
        "release Control_L state 0xc", "release Alt_L state 0x8"}},
  };
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::size_t before = KeyEvents(ReadLogLines(log)).size();
    Press(std::string("press ") + c.button);
    EXPECT_EQ(NextButtonLine(), c.line);
    WaitUntil([&] { return KeyEvents(ReadLogLines(log)).size() >= before + c.events.size(); });
    BringPlayerForward();
    EXPECT_EQ(From(KeyEvents(ReadLogLines(log)), before), c.events);
  }
}

TEST_F(AgentE2E, ProgramButtonsReachThePlayerWhileAnotherWindowHasTheFocus) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  TestClient other("svother", "Other window", Logs() + "/other-window.log");
  const unsigned long otherWindow = other.Window();
  ASSERT_NE(otherWindow, 0u);
  // The user works in the other window before each press: the window manager has to move the
  // focus to the player before its stroke.
  ExpectEveryStrokeAtThePlayer(log, other, 24, [&] {
    ASSERT_TRUE(desktop::ActivateWindow(otherWindow));
    ASSERT_TRUE(WaitUntil([&] { return HasFocus(other.Log()); }));
  });
}

TEST_F(AgentE2E, ProgramButtonsReachThePlayerThatHasTheFocusAlreadyWithEveryKey) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  TestClient other("svother", "Other window", Logs() + "/other-window.log");
  ASSERT_NE(other.Window(), 0u);
  ASSERT_TRUE(desktop::ActivateWindow(MappedWindow(ReadLogLines(log))));
  ASSERT_TRUE(WaitUntil([&] { return HasFocus(ReadLogLines(log)); }));
  ExpectEveryStrokeAtThePlayer(log, other, 24, [] {});
}

TEST_F(AgentE2E, WhileTheSetupToolIsOpenOnlyTheMouseAndVolumeKeysAct) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  ASSERT_TRUE(desktop::SetSinkVolume(32768));
  TestClient setup("keyloom", kSetupWindowTitle, Logs() + "/setup.log");
  ASSERT_NE(setup.Window(), 0u);
  ASSERT_TRUE(desktop::WindowTitled(kSetupWindowTitle));
  ASSERT_TRUE(desktop::MovePointer({600, 500}));
  const std::size_t keysBefore = KeyEvents(ReadLogLines(log)).size();

  // A program button, the running player's key, a key that would start a program and the power
  // key: nothing.
  Press("press btn1\npress app1\npress app2\npress power\nmove 10 0\npress volup");
  EXPECT_EQ(NextButtonLine(), "volume up (0x03000000): set to 36044 of 65535");
  EXPECT_EQ(desktop::SinkVolumes(), (std::vector<long>{36045, 36045}));
  EXPECT_EQ(desktop::Pointer(), (Point{610, 500}));
  EXPECT_EQ(KeyEvents(ReadLogLines(log)).size(), keysBefore);
  EXPECT_TRUE(LogsOf("other").empty()) << "the other player was started";

  ASSERT_TRUE(setup.Close());
  Press("press btn1");
  EXPECT_EQ(NextButtonLine(), "program button 0 (0x02000000): key stroke 00001150 to svplayer");
  EXPECT_TRUE(WaitUntil([&] { return KeyEvents(ReadLogLines(log)).size() == keysBefore + 4; }));
}

TEST_F(AgentE2E, VolumeKeysStepTheDefaultSink) {
  // The agent's volume is 0 to 65535; the server's 0 to 65536 (100 %). Steps are 3276.
  struct Case {
    long start;
    const char* button;
    const char* line;
    long after;
  };
  const Case cases[] = {
      {32768, "volup", "volume up (0x03000000): set to 36044 of 65535", 36045},
      {32768, "voldown", "volume down (0x03000001): set to 29492 of 65535", 29492},
      {0, "volup", "volume up (0x03000000): set to 3276 of 65535", 3276},
      {65536, "volup", "volume up (0x03000000): already at 65535 of 65535", 65536},
      {2000, "voldown", "volume down (0x03000001): set to 0 of 65535", 0},
  };
  ASSERT_TRUE(desktop::SetSinkMute(false));
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + c.button);
    ASSERT_TRUE(desktop::SetSinkVolume(c.start));
    Press(std::string("press ") + c.button);
    EXPECT_EQ(NextButtonLine(), c.line);
    EXPECT_EQ(desktop::SinkVolumes(), (std::vector<long>{c.after, c.after}));
  }
  EXPECT_EQ(desktop::SinkMuted(), false);

  // Held for ten reports with the bundled repeat delay of 2: steps on reports 1, 4, 7 and 10.
  ASSERT_TRUE(desktop::SetSinkVolume(0));
  Press("press volup 500\nwait 150\npress voldown");
  for (const char* line : {"volume up (0x03000000): set to 3276 of 65535",
                           "volume up (0x03000000): set to 6552 of 65535",
                           "volume up (0x03000000): set to 9828 of 65535",
                           "volume up (0x03000000): set to 13104 of 65535",
                           "volume down (0x03000001): set to 9828 of 65535"}) {
    EXPECT_EQ(NextButtonLine(), line);
  }
}

TEST_F(AgentE2E, MuteTogglesOncePerPress) {
  ASSERT_TRUE(desktop::SetSinkMute(false));
  ASSERT_TRUE(desktop::SetSinkVolume(32768));
  ASSERT_NO_FATAL_FAILURE(StartConnected());

  Press("press mute 300\nwait 150\npress voldown");
  EXPECT_EQ(NextButtonLine(), "mute (0x03000002): muted");
  EXPECT_EQ(NextButtonLine(), "volume down (0x03000001): set to 29492 of 65535");
  EXPECT_EQ(desktop::SinkMuted(), true);

  Press("press mute");
  EXPECT_EQ(NextButtonLine(), "mute (0x03000002): unmuted");
  EXPECT_EQ(desktop::SinkMuted(), false);
}

TEST_F(AgentE2E, MouseKeysMoveThePointerByTheReportTimesTheSpeed) {
  struct Case {
    int speed;  // MOUSE_MOVEMENT in device.txt, read again when the file changes
    const char* script;
    Point moved;
  };
  const Case cases[] = {
      {5, "move 10 0", {10, 0}},      // the default speed moves the report's pixels
      {5, "move -7 3", {-7, 3}},      // left and down
      {5, "move 10 0 150", {30, 0}},  // three reports in a row
      {10, "move 10 -4", {20, -8}},   // twice as fast
      {1, "move 3 -3", {1, -1}},      // 0.6 rounds to 1
      {1, "move 2 2", {0, 0}},        // 0.4 rounds to 0
  };
  const Point start{640, 512};
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  int speed = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " " + c.script);
    if (c.speed != speed) {
      speed = c.speed;
      ReplaceDevice(speed);
      ProgramButtonWithoutWindow();
    }
    ASSERT_TRUE(desktop::MovePointer(start));
    const std::size_t from = agent_.ReadPosition();
    Press(c.script);
    ProgramButtonWithoutWindow();
    EXPECT_EQ(desktop::Pointer(), (Point{start.x + c.moved.x, start.y + c.moved.y}));
    // One line for the press however many reports it lasts, none when the cursor stays.
    const auto& lines = agent_.Lines();
    const auto moveLines = std::count_if(lines.begin() + from, lines.end(), IsMouseLine);
    EXPECT_EQ(moveLines, c.moved == Point{} ? 0 : 1) << agent_.Transcript();
  }
}

TEST_F(AgentE2E, MouseButtonsPressAndReleaseOverAWindow) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  TestClient target("svtarget", "Click target", Logs() + "/target.log");
  const unsigned long window = target.Window();
  ASSERT_NE(window, 0u);
  const auto geometry = desktop::WindowGeometry(window);
  ASSERT_TRUE(geometry);
  const Point c = geometry->Centre();
  auto at = [](const char* what, Point p) {
    return std::string(what) + " at " + std::to_string(p.x) + " " + std::to_string(p.y);
  };
  struct Case {
    const char* script;
    std::vector<std::string> events;
    std::string line;  // the agent's one line for the click
  };
  const Case cases[] = {
      {"press left",
       {at("button press 1", c), at("button release 1", c)},
       "left button (0x04000002): pressed"},
      {"press right",
       {at("button press 3", c), at("button release 3", c)},
       "right button (0x04000004): pressed"},
      // Held for six reports: pressed once, released once.
      {"press left 300",
       {at("button press 1", c), at("button release 1", c)},
       "left button (0x04000002): pressed"},
      // Pressed where the pointer is, then moved with the button down.
      {"drag left 10 0",
       {at("button press 1", c), at("button release 1", {c.x + 10, c.y})},
       "left button (0x048A0003): pressed; cursor moves by 10, 0 per tick"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    ASSERT_TRUE(desktop::MovePointer(c));
    const std::size_t before = ButtonEvents(target.Log()).size();
    const std::size_t from = agent_.ReadPosition();
    Press(k.script);
    ProgramButtonWithoutWindow();
    WaitUntil([&] { return ButtonEvents(target.Log()).size() >= before + k.events.size(); });
    EXPECT_EQ(From(ButtonEvents(target.Log()), before), k.events);
    const std::vector<std::string> lines(agent_.Lines().begin() + from, agent_.Lines().end());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), k.line), 1) << agent_.Transcript();
  }
}

TEST_F(AgentE2E, UnpluggingReleasesAHeldButtonAndPluggingReconnects) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  TestClient target("svtarget", "Click target", Logs() + "/target.log");
  const unsigned long window = target.Window();
  ASSERT_NE(window, 0u);
  const Point c = desktop::WindowGeometry(window).value_or(desktop::Geometry{}).Centre();
  ASSERT_TRUE(desktop::MovePointer(c));
  const std::string press = "button press 1 at " + std::to_string(c.x) + " " + std::to_string(c.y);
  const std::string release =
      "button release 1 at " + std::to_string(c.x) + " " + std::to_string(c.y);

  // The left button held (its report, then repeat reports), then the receiver is gone: no
  // report that could release the button ever comes.
  Press("press left\nrepeat 20\nunplug");
  EXPECT_TRUE(WaitUntil([&] { return ButtonEvents(target.Log()).size() >= 1; }));
  EXPECT_TRUE(remote_.Next(Is("unplugged")).has_value());
  EXPECT_TRUE(agent_.NextStartingWith("receiver disconnected: ").has_value());
  EXPECT_TRUE(WaitUntil([&] { return ButtonEvents(target.Log()).size() >= 2; }));
  EXPECT_EQ(ButtonEvents(target.Log()), (std::vector<std::string>{press, release}));

  // That the link comes on the next tick, with no back-off, TickLoop shows on the simulated timer.
  Press("plug");
  EXPECT_TRUE(remote_.Next(Is("plugged")).has_value());
  EXPECT_TRUE(agent_.Next(Is("receiver reconnected: " + Socket())).has_value());
  Press("press volup");
  EXPECT_EQ(NextButtonLine().rfind("volume up (0x03000000): set to ", 0), 0u);
}

TEST_F(AgentE2E, AHundredUnplugsAndReplugsLeaveItConnectedWithNoDescriptorLeftOpen) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string fdDirectory = "/proc/" + std::to_string(agent_.Pid()) + "/fd";
  auto openDescriptors = [&] {
    return std::distance(fs::directory_iterator(fdDirectory), fs::directory_iterator{});
  };
  Press("press volup");
  EXPECT_EQ(NextButtonLine().rfind("volume up (0x03000000): set to ", 0), 0u);
  const auto before = openDescriptors();

  for (int cycle = 0; cycle < Rounds(100, 10); ++cycle) {
    Press("unplug");
    ASSERT_TRUE(agent_.NextStartingWith("receiver disconnected: ").has_value()) << cycle;
    Press("plug");
    ASSERT_TRUE(agent_.Next(Is("receiver reconnected: " + Socket())).has_value()) << cycle;
  }
  Press("press voldown");
  EXPECT_EQ(NextButtonLine().rfind("volume down (0x03000001): set to ", 0), 0u);
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(AgentE2E, RepeatReportsRepeatTheHeldButton) {
  // Bundled button repeat delay 4: a repeating button acts on reports 1, 6 and 11.
  const std::vector<std::string> left = {"press Left state 0x0", "release Left state 0x0"};
  const std::vector<std::string> ctrlShiftF = {
      "press Control_L state 0x0", "press Shift_L state 0x4",   "press f state 0x5",
      "release f state 0x5",       "release Shift_L state 0x5", "release Control_L state 0x4"};
  struct Case {
    const char* script;
    const char* line;
    const std::vector<std::string>& stroke;
    int strokes;
  };
  const char* const btn4 = "program button 3 (0x02000003): key stroke 00000025 to svplayer";
  const Case cases[] = {
      {"press btn4\nrepeat 10", btn4, left, 3},
      {"hold btn4 550", btn4, left, 3},   // the remote's hold: one report, then repeat reports
      {"press btn4 550", btn4, left, 3},  // the same report again repeats as well
      // Program button 1 does not repeat.
      {"press btn2\nrepeat 10", "program button 1 (0x02000001): key stroke 00101146 to svplayer",
       ctrlShiftF, 1},
  };
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ExpectStrokes(log, c.script, c.line, c.stroke, c.strokes);
  }
}

TEST_F(AgentE2E, AaReportsRepeatOnlyWithinTheAllowance) {
  // Button repeat delay 0, so that every repeat acts; an AA allowance of 2 for the whole run.
  install_.PutConfigFile("config.ini", ConfigIni({3, 5, 2, 0, 50, 200, 2}));
  const std::vector<std::string> left = {"press Left state 0x0", "release Left state 0x0"};
  struct Case {
    const char* script;
    int strokes;
  };
  const Case cases[] = {
      {"press btn4\naa 5", 3},  // two AA reports repeat, the other three are no button
      {"press btn4\naa 2", 1},  // the allowance is not restored
      {"press btn4\nrepeat 2", 3},
  };
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ExpectStrokes(log, c.script, "program button 3 (0x02000003): key stroke 00000025 to svplayer",
                  left, c.strokes);
  }
}

TEST_F(AgentE2E, StaysInTheBackgroundUntilTerminated) {
  // Started with no receiver and no console; it waits, connects when the receiver appears, and
  // goes on by itself.
  ASSERT_TRUE(StartAgent(agent_));
  agent_.CloseInput();
  ASSERT_TRUE(StartRemote()) << remote_.Transcript();
  ASSERT_TRUE(agent_.Next(Is("receiver connected: " + Socket())).has_value())
      << agent_.Transcript();

  // A second copy ends at once, says which copy runs, and leaves the first alone; also one
  // started with another runtime directory on the same display.
  const std::string running =
      "sonavista: already running (pid " + std::to_string(agent_.Pid()) + ")";
  for (const std::string& runtime : {Runtime(), Dir() + "/other-runtime"}) {
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    LineProcess second;
    ASSERT_TRUE(install_.StartAgent(second, Socket(), runtime));
    EXPECT_TRUE(WaitUntil([&] { return !second.Running(); })) << "a second copy kept running";
    EXPECT_EQ(second.ExitCode(), 1);
    const auto& lines = second.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), running), lines.end()) << second.Transcript();
    for (const auto& line : lines) EXPECT_EQ(line.rfind("receiver", 0), std::string::npos);
  }
  EXPECT_TRUE(agent_.Running());

  Press("press voldown");
  EXPECT_EQ(NextButtonLine().rfind("volume down (0x03000001): set to ", 0), 0u);
  EXPECT_TRUE(agent_.Running());

  // SIGTERM ends it as the tray menu's Exit does: the link closes and the exit is clean.
  EXPECT_TRUE(agent_.Terminate()) << "still running after SIGTERM";
  EXPECT_TRUE(agent_.ExitedNormally());
  EXPECT_EQ(agent_.ExitCode(), 0);
  const auto& lines = agent_.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "receiver disconnected: closed"), lines.end())
      << agent_.Transcript();
  // Its lock dies with it: the next start runs.
  LineProcess next;
  ASSERT_TRUE(StartAgent(next));
  EXPECT_TRUE(next.Next(Is("receiver connected: " + Socket())).has_value());
  EXPECT_TRUE(next.Terminate());
}

}  // namespace
