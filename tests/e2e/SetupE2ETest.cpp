// The real setup tool on a private desktop (Xvfb with openbox), driven with real input through
// xdotool, beside the real agent and the virtual remote. Run under scripts/with-test-services.sh.
//
// The setup tool writes nothing on standard output while it works: each step waits on what the
// desktop shows (its windows, their pop-ups), on the processes ending, or on the agent's
// --verbose lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "BuildVersion.h"
#include "ConfigFile.h"
#include "DesktopProbe.h"
#include "FaultFixture.h"
#include "LineProcess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using desktop::Point;

constexpr char kSetupWindowTitle[] = "Sonavista - Device Setup V" SV_VERSION;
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

// A small file system mounted over a directory for one test, read-only once filled; unmounted
// when the test ends.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(std::string directory) : directory_(std::move(directory)) {}
  ~ReadOnlyMount() {
    if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
  }
  // Mounts it with these files in it; why it could not, else nothing.
  std::optional<std::string> Mount(const std::map<std::string, std::string>& files) {
    fs::create_directories(directory_);
    if (mount("tmpfs", directory_.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
      return std::string(std::strerror(errno));
    }
    mounted_ = true;
    for (const auto& [name, content] : files) {
      std::ofstream(directory_ + "/" + name, std::ios::binary) << content;
    }
    if (mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return std::string(std::strerror(errno));
    }
    return std::nullopt;
  }

 private:
  std::string directory_;
  bool mounted_ = false;
};

// A home that is read-only holds no lock: the setup tool says why and opens all the same. When
// the installation is read-only too, no copy of the configuration can be made: it says that
// instead of "Control Map file Not Found", and ends.
TEST_F(SetupE2E, AReadOnlyHomeIsNamedAsTheReasonAndTheWindowStillOpens) {
  install_.PutConfigFile("device.txt", DeviceWith(5, {}));
  const std::string home = Dir() + "/home";
  ReadOnlyMount homeMount(home);
  if (auto refused = homeMount.Mount({})) {
    GTEST_SKIP() << "no tmpfs can be mounted as the home (as root it can): " << *refused;
  }
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"XDG_RUNTIME_DIR", Runtime()}, {"HOME", home}, {"XDG_CONFIG_HOME", ""}};
  // Each warning: its text on standard error, and its box, closed from the keyboard.
  auto warned = [&](LineProcess& setup, const std::string& text) {
    EXPECT_TRUE(setup.Next(Is("keyloom: " + text.substr(0, text.find('\n'))), 20s))
        << setup.Transcript();
    unsigned long box = 0;
    EXPECT_TRUE(WaitUntil(
        [&] { return (box = desktop::VisibleWindowTitled(kApplicationTitle)) != 0; }, 20s));
    if (box != 0) Confirm(box);
    EXPECT_TRUE(WaitUntil([&] { return desktop::VisibleWindowTitled(kApplicationTitle) != box; }));
  };
  const std::string noLock =
      "Cannot make sure that the setup tool runs only once: cannot make "
      "the directory " +
      home + "/.cache for the lock file: Read-only file system";

  {
    SCOPED_TRACE("a read-only home");
    LineProcess setup;
    ASSERT_TRUE(setup.Start(install_.Executable("keyloom"), {}, environment));
    warned(setup, noLock);
    const unsigned long window = SetupWindowId();
    EXPECT_NE(window, 0u) << setup.Transcript();
    EXPECT_TRUE(setup.Running());
    SetupWindow(window).PressOk();
    EXPECT_TRUE(WaitUntil([&] { return !setup.Running(); }, 10s));
    EXPECT_EQ(setup.ExitCode(), 0);
  }
  {
    SCOPED_TRACE("a read-only installation and home");
    std::map<std::string, std::string> installed;
    for (const auto& entry : fs::directory_iterator(install_.ConfigDirectory())) {
      installed[entry.path().filename()] = ReadFile(entry.path());
    }
    ReadOnlyMount configMount(install_.ConfigDirectory());
    if (auto refused = configMount.Mount(installed)) GTEST_SKIP() << *refused;
    LineProcess setup;
    ASSERT_TRUE(setup.Start(install_.Executable("keyloom"), {}, environment));
    warned(setup, noLock);
    warned(setup, "Cannot make your own copy of the configuration: cannot make directory " + home +
                      "/.config/sonavista: Read-only file system");
    EXPECT_TRUE(WaitUntil([&] { return !setup.Running(); }, 10s));
    EXPECT_EQ(setup.ExitCode(), 1);
    EXPECT_EQ(desktop::VisibleWindowTitled(kSetupWindowTitle), 0u);
  }
}

bool HasInputFocus(unsigned long window) {
  const std::string focus = RunProgram("xdotool", {"getwindowfocus"}).out;
  return !focus.empty() && std::stoul(focus) == window;
}

// The map editor of a running setup tool, opened with OPEN from its Device Setup window.
class MapEditor {
 public:
  MapEditor(LineProcess& setup, SetupWindow& window) : setup_(setup) {
    window.Click({346 + 39, 402 + 12});  // OPEN
    if (WaitUntil([&] { return Editors().size() == 1; }, 20s)) id_ = Editors()[0];
  }

  unsigned long id() const { return id_; }

  // Opens the key editor on button row `row` of the first program; gives back its window.
  unsigned long Modify(int row) {
    SetupWindow window(id_);
    window.Click({200, 210});  // the list, then its row from the keyboard
    Xdotool({"key", "Home"});
    for (int i = 0; i < row; ++i) Xdotool({"key", "Down"});
    window.Click({408 + 26, 80 + 10});  // Modify
    if (!WaitUntil([&] { return Editors().size() == 2; }, 20s)) return 0;
    for (unsigned long editor : Editors()) {
      // Keys go where the X input focus is, which follows the window manager's activation.
      if (editor != id_ && desktop::ActivateWindow(editor) &&
          WaitUntil([&] { return HasInputFocus(editor); }, 10s)) {
        return editor;
      }
    }
    return 0;
  }

  // Apply in the key editor `keyEditor`; true once it closed.
  bool Apply(unsigned long keyEditor) {
    SetupWindow(keyEditor).Click({224 + 26, 180 + 10});
    return WaitUntil([&] { return Editors().size() == 1; }, 10s);
  }

  // Save; true once the map editor closed.
  bool Save() {
    SetupWindow(id_).Click({296 + 31, 264 + 10});
    return WaitUntil([&] { return Editors().empty(); }, 10s);
  }

 private:
  std::vector<unsigned long> Editors() const {
    return desktop::WindowsTitled("Sonavista - Editor", setup_.Pid());
  }

  LineProcess& setup_;
  unsigned long id_ = 0;
};

// The distinct colours in the key editor's capture box: an empty box is one or two, text brings
// many.
int CaptureBoxColours(unsigned long keyEditor) {
  const std::string colours = RunProgram("import", {"-window", std::to_string(keyEditor), "-crop",
                                                    "245x18+114+124", "-format", "%k", "info:"})
                                  .out;
  return colours.empty() ? 0 : std::stoi(colours);
}

// Holds `keys` down in order as a user does, until the capture box shows the capture, and lets
// go in the reverse order.
void HoldUntilCaptured(unsigned long keyEditor, const std::vector<std::string>& keys) {
  const int emptyBox = CaptureBoxColours(keyEditor);
  for (const std::string& key : keys) Xdotool({"keydown", key});
  EXPECT_TRUE(WaitUntil([&] { return CaptureBoxColours(keyEditor) > emptyBox; }, 10s))
      << "the capture box shows nothing";
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) Xdotool({"keyup", *key});
}

TEST_F(SetupE2E, AKeyStrokeRecordedInTheKeyEditorIsSavedAndSentByTheAgent) {
  install_.PutConfigFile("device.txt", DeviceWith(5, {{"Test player", Dir() + "/player"}}));
  LineProcess setup;
  ASSERT_TRUE(StartSetupTool(setup));
  SetupWindow window(SetupWindowId());
  ASSERT_NE(window.id(), 0u) << setup.Transcript();
  MapEditor mapEditor(setup, window);
  ASSERT_NE(mapEditor.id(), 0u) << "no map editor";
  const unsigned long keyEditor = mapEditor.Modify(0);
  ASSERT_NE(keyEditor, 0u) << "no key editor";
  HoldUntilCaptured(keyEditor, {"ctrl", "shift", "p"});
  ASSERT_TRUE(mapEditor.Apply(keyEditor)) << "Apply did not close";
  ASSERT_TRUE(mapEditor.Save()) << "Save did not close";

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

TEST_F(SetupE2E, TheKeyEditorSavesEachStrokeAsItWasPressed) {
  install_.PutConfigFile("device.txt", DeviceWith(5, {{"Test player", Dir() + "/player"}}));
  LineProcess setup;
  ASSERT_TRUE(StartSetupTool(setup));
  SetupWindow window(SetupWindowId());
  ASSERT_NE(window.id(), 0u) << setup.Transcript();
  MapEditor mapEditor(setup, window);
  ASSERT_NE(mapEditor.id(), 0u) << "no map editor";

  // One stroke for each of the first program's five buttons, in the rows' order.
  struct Stroke {
    std::vector<std::string> held;  // held in order until captured; empty for the tap
    std::string code;
  };
  const std::vector<Stroke> strokes = {
      {{"alt", "7"}, "00001237"},                    // X11 gives Alt+7 the text "7"
      {{"ctrl", "shift", "alt", "F5"}, "10111274"},  // with Shift held, Alt arrives as Meta
      {{"shift", "alt", "F5"}, "00101274"},
      {{}, "00001141"},  // a tap of Ctrl+A, pressed and released between two polls
      {{"alt", "shift", "ctrl", "F5"}, "10111274"},
  };
  for (std::size_t row = 0; row < strokes.size(); ++row) {
    SCOPED_TRACE(strokes[row].code);
    const unsigned long keyEditor = mapEditor.Modify(static_cast<int>(row));
    ASSERT_NE(keyEditor, 0u) << "no key editor";
    if (strokes[row].held.empty()) {
      Xdotool({"key", "ctrl+a"});
    } else {
      HoldUntilCaptured(keyEditor, strokes[row].held);
    }
    ASSERT_TRUE(mapEditor.Apply(keyEditor)) << "Apply did not close";
  }
  ASSERT_TRUE(mapEditor.Save()) << "Save did not close";

  std::string expected = kMapping;
  std::size_t at = 0;
  for (const Stroke& stroke : strokes) {
    at = expected.find("_ACTION = ", at) + 10;
    expected.replace(at, 8, stroke.code);
  }
  EXPECT_EQ(ReadFile(install_.ConfigDirectory() + "/mapping.txt"), expected);
  const ProcessOutput check = RunProgram(install_.Executable("sonavista"), {"--check"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(
      check.out.find("\tsvplayer\tsvplayer\t00001237\t10111274\t00101274\t00001141\t10111274\t"),
      std::string::npos)
      << check.out;
  window.Click({392 + 39, 486 + 12});  // Cancel
  ASSERT_TRUE(WaitUntil([&] { return !setup.Running(); }, 10s));
}

}  // namespace
