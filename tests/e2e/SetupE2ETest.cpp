// The real setup tool on a private desktop (Xvfb with openbox), driven with real input through
// xdotool, beside the real agent and the virtual remote. Run under scripts/with-test-services.sh.
//
// The setup tool writes nothing on standard output while it works: each step waits on what the
// desktop shows (its windows, their pop-ups), on the processes ending, or on the agent's
// --verbose lines.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "ConfigFile.h"
#include "DesktopProbe.h"
#include "FaultFixture.h"
#include "LineProcess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using desktop::Point;

constexpr char kSetupWindowTitle[] = "Sonavista - Device Setup V1.0.9";
constexpr char kApplicationTitle[] = "Sonavista - Device Setup";

// Two players; their App_File names are not installed, so a user points the setup tool at the
// launchers this test writes.
const std::string& kMapping = kTestPlayersMapping;

std::string DeviceWith(int speed, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text = "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = " +
                     std::to_string(speed) + "\r\n\r\n";
  for (const auto& [name, path] : pairs) text += "App_Name = " + name + "\r\n" + path + "\r\n";
  return text + "\r\n- END -\r\n";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Xdotool(const std::vector<std::string>& arguments) {
  const ProcessOutput result = RunProgram("xdotool", arguments);
  EXPECT_EQ(result.exitCode, 0) << "xdotool failed: " << result.err;
}

// The agent's icon in trayer, once trayer shows it: its centre on the screen.
std::optional<Point> TrayIconCentre() {
  const std::string trayer =
      RunProgram("xdotool", {"search", "--onlyvisible", "--class", "trayer"}).out;
  const std::string id = trayer.substr(0, trayer.find('\n'));
  if (id.empty()) return std::nullopt;
  // An empty tray is one colour; a drawn icon brings many.
  const std::string colours = RunProgram("import", {"-window", id, "-format", "%k", "info:"}).out;
  if (colours.empty() || std::stoi(colours) <= 20) return std::nullopt;
  const std::string info = RunProgram("xwininfo", {"-id", id}).out;
  auto value = [&](const std::string& name) {
    const auto at = info.find(name);
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
  };
  const int x = value("Absolute upper-left X:"), y = value("Absolute upper-left Y:");
  if (x < 0 || y < 0) return std::nullopt;
  return Point{x + 16, y + 16};
}

// The Device Setup window on the screen; positions are the design's, in its client area.
class SetupWindow {
 public:
  explicit SetupWindow(unsigned long id) : id_(id) {
    const std::string pid = RunProgram("xdotool", {"getwindowpid", std::to_string(id)}).out;
    pid_ = pid.substr(0, pid.find('\n'));
  }

  unsigned long id() const { return id_; }

  void MoveTo(Point at) {
    Xdotool(
        {"mousemove", "--window", std::to_string(id_), std::to_string(at.x), std::to_string(at.y)});
  }
  void Click(Point at) {
    MoveTo(at);
    Xdotool({"click", "1"});
  }

  // Chooses entry `entry` (0 is "None") of a slot's program list with its pop-up list.
  void ChooseProgram(int slot, int entry) {
    const int listTop[] = {34, 141, 252};
    Click({200, listTop[slot] + 10});
    ASSERT_TRUE(WaitUntil([&] { return Windows() >= 2; }, 10s)) << "the list did not open";
    Xdotool({"key", "Home"});
    for (int i = 0; i < entry; ++i) Xdotool({"key", "Down"});
    Xdotool({"key", "Return"});
    ASSERT_TRUE(WaitUntil([&] { return Windows() == 1; }, 10s)) << "the list did not close";
  }

  void TypePath(int slot, const std::string& path) {
    const int pathTop[] = {94, 202, 311};
    Click({200, pathTop[slot] + 10});
    Xdotool({"key", "ctrl+a"});
    Xdotool({"type", "--delay", "20", path});
  }

  // One drag of the knob, from its middle to 15 pixels right of it; its left edge at `left`.
  void DragKnobRight(double left) {
    const int middle = static_cast<int>(left + 0.5) + 5;
    MoveTo({middle, 410});
    Xdotool({"mousedown", "1"});
    MoveTo({middle + 15, 410});
    Xdotool({"mouseup", "1"});
  }

  void PressOk() { Click({298 + 39, 486 + 12}); }

 private:
  // The setup tool's mapped windows: the Device Setup window and any pop-up list.
  int Windows() const {
    const std::string out = RunProgram("xdotool", {"search", "--onlyvisible", "--pid", pid_}).out;
    return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
  }

  unsigned long id_;
  std::string pid_;
};

class SetupE2E : public AgentTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AgentTest::SetUp());
    ASSERT_TRUE(fs::exists(install_.Executable("keyloom")));
    install_.PutConfigFile("mapping.txt", kMapping);
  }

  void TearDown() override {
    agent_.Terminate();
    remote_.Terminate();
    // The setup tool the agent started and the players run on their own.
    for (pid_t pid : ProcessesWith(Dir() + "/keyloom", true)) kill(pid, SIGTERM);
    for (pid_t pid : ProcessesWith(Logs() + "/")) kill(pid, SIGTERM);
    if (HasFailure()) std::cerr << "agent said:\n" << agent_.Transcript();
  }

  std::string Device() const { return ReadFile(ConfigPath("device.txt")); }

  bool StartSetupTool(LineProcess& setup) {
    return setup.Start(install_.Executable("keyloom"), {}, {{"XDG_RUNTIME_DIR", Runtime()}});
  }

  // The Device Setup window, once it is up.
  unsigned long SetupWindowId() {
    unsigned long id = 0;
    WaitUntil([&] { return (id = desktop::VisibleWindowTitled(kSetupWindowTitle)) != 0; }, 20s);
    return id;
  }

  void StartAgentAndRemote(bool untilConnected) {
    ASSERT_TRUE(StartRemote()) << remote_.Transcript();
    ASSERT_TRUE(StartAgent(agent_));
    if (untilConnected) {
      ASSERT_TRUE(AwaitConnected(agent_, Socket())) << agent_.Transcript();
    }
  }

  // Presses an application key once the agent's link is up again (the setup tool the agent
  // started paused it) and says what the agent did with it.
  std::string PressApplicationKey(int key) {
    const std::string prefix =
        "application key " + std::to_string(key) + " (0x0100000" + std::to_string(key) + "): ";
    if (!AwaitLinked(agent_)) return "(the receiver was not linked again)";
    Press("press app" + std::to_string(key + 1));
    return agent_.NextStartingWith(prefix, 10s).value_or("(no line in time)");
  }

  // Closes a message box with its default button, from the keyboard.
  void Confirm(unsigned long box) {
    Xdotool({"windowactivate", "--sync", std::to_string(box)});
    Xdotool({"key", "Return"});
  }
};

TEST_F(SetupE2E, OkWritesTheChoicesAndTheRunningAgentTakesThemOnItsNextTick) {
  install_.PutConfigFile("device.txt", DeviceWith(5, {{"Test player", Dir() + "/player"},
                                                      {"None", "Not Set"},
                                                      {"None", "Not Set"}}));
  ASSERT_NO_FATAL_FAILURE(StartAgentAndRemote(true));
  LineProcess setup;
  ASSERT_TRUE(StartSetupTool(setup));
  SetupWindow window(SetupWindowId());
  ASSERT_NE(window.id(), 0u) << setup.Transcript();

  // Application 2 becomes the other player, started from its launcher; the speed goes from 5
  // to 7 by two drags of the knob, then to 8 by a click on the track right of it.
  ASSERT_NO_FATAL_FAILURE(window.ChooseProgram(1, 2));
  window.TypePath(1, Dir() + "/other");
  window.DragKnobRight(118);
  window.DragKnobRight(128.5);
  window.Click({170, 415});
  window.PressOk();
  ASSERT_TRUE(WaitUntil([&] { return !setup.Running(); }, 10s)) << "Ok did not close it";
  EXPECT_EQ(setup.ExitCode(), 0);
  EXPECT_EQ(Device(), DeviceWith(8, {{"Test player", Dir() + "/player"},
                                     {"Other player", Dir() + "/other"},
                                     {"None", "No application"}}));

  const ProcessOutput check = RunProgram(install_.Executable("sonavista"), {"--check"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("mouse_speed\t8\n"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("entry\t1\tOther player\t" + Dir() + "/other\t1\tOther player\t"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(PressApplicationKey(1), "application key 1 (0x01000001): started Other player");
  EXPECT_TRUE(WaitUntil([&] { return LogsOf("other").size() == 1; }, 10s));
}

TEST_F(SetupE2E, TheFirstRunOfTheAgentWaitsForTheSetupToolAndUsesWhatOkWrote) {
  install_.RemoveConfigFile("device.txt");
  ASSERT_NO_FATAL_FAILURE(StartAgentAndRemote(false));
  unsigned long welcome = 0;
  ASSERT_TRUE(WaitUntil(
      [&] { return (welcome = desktop::VisibleWindowTitled("Sonavista 100")) != 0; }, 20s))
      << "no welcome message: " << agent_.Transcript();
  Confirm(welcome);

  SetupWindow window(SetupWindowId());
  ASSERT_NE(window.id(), 0u) << "the agent did not start the setup tool: " << agent_.Transcript();
  EXPECT_EQ(ProcessesWith(Dir() + "/keyloom", true).size(), 1u);
  ASSERT_NO_FATAL_FAILURE(window.ChooseProgram(0, 1));
  window.TypePath(0, Dir() + "/player");
  window.PressOk();
  ASSERT_TRUE(WaitUntil([&] { return desktop::VisibleWindowTitled(kSetupWindowTitle) == 0; }, 10s));
  EXPECT_EQ(Device(), DeviceWith(5, {{"Test player", Dir() + "/player"},
                                     {"None", "No application"},
                                     {"None", "No application"}}));

  EXPECT_EQ(PressApplicationKey(0), "application key 0 (0x01000000): started Test player");
  EXPECT_TRUE(WaitUntil([&] { return LogsOf("player").size() == 1; }, 10s));
  EXPECT_TRUE(agent_.Running());
}

TEST_F(SetupE2E, TheTrayIconsDoubleClickAndOpenSetupStartTheSetupTool) {
  install_.PutConfigFile("device.txt", DeviceWith(5, {{"Test player", Dir() + "/player"}}));
  ASSERT_NO_FATAL_FAILURE(StartAgentAndRemote(true));
  std::optional<Point> icon;
  ASSERT_TRUE(WaitUntil([&] { return (icon = TrayIconCentre()).has_value(); }, 20s))
      << "the agent's icon did not appear in the tray";
  const auto x = std::to_string(icon->x), y = std::to_string(icon->y);

  Xdotool({"mousemove", x, y, "click", "--repeat", "2", "--delay", "80", "1"});
  SetupWindow doubleClicked(SetupWindowId());
  ASSERT_NE(doubleClicked.id(), 0u) << "a double click did not open the setup tool";
  EXPECT_EQ(ProcessesWith(Dir() + "/keyloom", true).size(), 1u);
  doubleClicked.Click({392 + 39, 486 + 12});  // Cancel
  ASSERT_TRUE(WaitUntil([&] { return desktop::VisibleWindowTitled(kSetupWindowTitle) == 0; }));

  // The menu's first item.
  const std::string agent = std::to_string(agent_.Pid());
  auto agentWindows = [&] {
    const std::string out = RunProgram("xdotool", {"search", "--onlyvisible", "--pid", agent}).out;
    return std::count(out.begin(), out.end(), '\n');
  };
  Xdotool({"mousemove", x, y, "click", "3"});
  ASSERT_TRUE(WaitUntil([&] { return agentWindows() >= 2; })) << "the tray menu did not open";
  Xdotool({"key", "Down", "Return"});
  SetupWindow fromMenu(SetupWindowId());
  ASSERT_NE(fromMenu.id(), 0u) << "Open Setup did not open the setup tool";
  fromMenu.Click({392 + 39, 486 + 12});
  EXPECT_TRUE(WaitUntil([&] { return desktop::VisibleWindowTitled(kSetupWindowTitle) == 0; }));
}

TEST_F(SetupE2E, ASecondStartBringsTheRunningOneForwardAndEnds) {
  install_.PutConfigFile("device.txt", DeviceWith(5, {{"Test player", Dir() + "/player"}}));
  LineProcess setup;
  ASSERT_TRUE(StartSetupTool(setup));
  const unsigned long window = SetupWindowId();
  ASSERT_NE(window, 0u) << setup.Transcript();
  TestClient other("svother", "Other player", Logs() + "/other.log");
  const unsigned long otherWindow = other.Window();
  ASSERT_NE(otherWindow, 0u);
  Xdotool({"windowactivate", "--sync", std::to_string(otherWindow)});
  ASSERT_EQ(desktop::ActiveWindow(), otherWindow);

  LineProcess second;
  ASSERT_TRUE(StartSetupTool(second));
  ASSERT_TRUE(WaitUntil([&] { return !second.Running(); }, 10s));
  EXPECT_TRUE(second.ExitedNormally());
  EXPECT_EQ(second.ExitCode(), 0) << second.Transcript();
  EXPECT_TRUE(WaitUntil([&] { return desktop::ActiveWindow() == window; }, 10s));
  EXPECT_EQ(ProcessesWith(Dir() + "/keyloom", true).size(), 1u);
  EXPECT_TRUE(setup.Running());
}

TEST_F(SetupE2E, WithoutTheMapFileOnlyTheWarningShows) {
  install_.RemoveConfigFile("mapping.txt");
  LineProcess setup;
  ASSERT_TRUE(StartSetupTool(setup));
  unsigned long warning = 0;
  ASSERT_TRUE(WaitUntil(
      [&] { return (warning = desktop::VisibleWindowTitled(kApplicationTitle)) != 0; }, 20s))
      << setup.Transcript();
  EXPECT_EQ(desktop::VisibleWindowTitled(kSetupWindowTitle), 0u);
  Confirm(warning);
  ASSERT_TRUE(WaitUntil([&] { return !setup.Running(); }, 10s));
  EXPECT_EQ(setup.ExitCode(), 1);
  EXPECT_EQ(desktop::VisibleWindowTitled(kSetupWindowTitle), 0u);
}

// The distinct colours in a part of a window: an empty box is one or two, text brings many.
int ColoursIn(unsigned long window, int left, int top, int width, int height) {
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" +
                           std::to_string(left) + "+" + std::to_string(top);
  const std::string colours = RunProgram("import", {"-window", std::to_string(window), "-crop",
                                                    crop, "-format", "%k", "info:"})
                                  .out;
  return colours.empty() ? 0 : std::stoi(colours);
}

TEST_F(SetupE2E, AKeyStrokeRecordedInTheKeyEditorIsSavedAndSentByTheAgent) {
  install_.PutConfigFile("device.txt", DeviceWith(5, {{"Test player", Dir() + "/player"}}));
  LineProcess setup;
  ASSERT_TRUE(StartSetupTool(setup));
  SetupWindow window(SetupWindowId());
  ASSERT_NE(window.id(), 0u) << setup.Transcript();
  auto editors = [&] { return desktop::WindowsTitled("Sonavista - Editor", setup.Pid()); };

  window.Click({346 + 39, 402 + 12});  // OPEN
  ASSERT_TRUE(WaitUntil([&] { return editors().size() == 1; }, 20s)) << "no map editor";
  SetupWindow mapEditor(editors()[0]);
  // The first program is selected; the first row is taken from the keyboard in the list.
  mapEditor.Click({200, 210});
  Xdotool({"key", "Home"});
  mapEditor.Click({408 + 26, 80 + 10});  // Modify
  ASSERT_TRUE(WaitUntil([&] { return editors().size() == 2; }, 20s)) << "no key editor";
  unsigned long keyEditor = 0;
  for (unsigned long id : editors()) {
    if (id != mapEditor.id()) keyEditor = id;
  }
  ASSERT_TRUE(desktop::ActivateWindow(keyEditor));
  const int emptyBox = ColoursIn(keyEditor, 114, 124, 245, 18);

  // Held as a user holds them, until the capture box shows the capture.
  Xdotool({"keydown", "ctrl"});
  Xdotool({"keydown", "shift"});
  Xdotool({"keydown", "p"});
  EXPECT_TRUE(WaitUntil([&] { return ColoursIn(keyEditor, 114, 124, 245, 18) > emptyBox; }, 10s))
      << "the capture box shows nothing";
  Xdotool({"keyup", "p"});
  Xdotool({"keyup", "shift"});
  Xdotool({"keyup", "ctrl"});
  SetupWindow(keyEditor).Click({224 + 26, 180 + 10});  // Apply
  ASSERT_TRUE(WaitUntil([&] { return editors().size() == 1; }, 10s)) << "Apply did not close";
  mapEditor.Click({296 + 31, 264 + 10});  // Save
  ASSERT_TRUE(WaitUntil([&] { return editors().empty(); }, 10s)) << "Save did not close";

  std::string expected = kMapping;
  expected.replace(expected.find("Play_ACTION = ") + 14, 8, "00101150");
  EXPECT_EQ(ReadFile(install_.ConfigDirectory() + "/mapping.txt"), expected);
  window.Click({392 + 39, 486 + 12});  // Cancel
  ASSERT_TRUE(WaitUntil([&] { return !setup.Running(); }, 10s));

  ASSERT_NO_FATAL_FAILURE(StartAgentAndRemote(true));
  EXPECT_EQ(PressApplicationKey(0), "application key 0 (0x01000000): started Test player");
  std::string log;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto logs = LogsOf("player");
        return logs.size() == 1 && MappedWindow(ReadLogLines(log = logs.front())) != 0;
      },
      20s));
  Press("press btn1");
  EXPECT_EQ(
      agent_.NextStartingWith("program button 0 (0x02000000): ").value_or("(no line in time)"),
      "program button 0 (0x02000000): key stroke 00101150 to svplayer");
  const std::vector<std::string> stroke = {
      "press Control_L state 0x0", "press Shift_L state 0x4",   "press p state 0x5",
      "release p state 0x5",       "release Shift_L state 0x5", "release Control_L state 0x4"};
  WaitUntil([&] { return KeyEvents(ReadLogLines(log)).size() >= stroke.size(); });
  EXPECT_EQ(KeyEvents(ReadLogLines(log)), stroke);
}

}  // namespace
