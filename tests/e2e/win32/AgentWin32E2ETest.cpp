// The real agent under Wine on a private desktop, driven by the real virtual remote over its
// named pipe, in a temporary installation whose programs are copies of a test window that logs
// what reaches it. Every step waits on something observable: the agent's --verbose lines (one per
// button that acts, in the order the reports were read), a window appearing, or a test window's
// log. Where a step has no line of its own (a button that must do nothing, a mouse report), a
// later button with a line of its own marks that the agent has read every report before it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "ChildProcess.h"
#include "DesktopInput.h"
#include "Installation.h"
#include "VirtualReceiverPipe.h"
#include "WideText.h"
#include "Win32TrayForm.h"
#include "Win32WindowSystem.h"
#include "WindowTitles.h"

namespace sv::e2e {
namespace {

namespace fs = std::filesystem;

// Test player (class svplayer; btn1 Ctrl+P, btn2 Ctrl+Shift+F, btn3 Space) and Other player
// (class svother), CR LF line ends.
constexpr char kMapping[] =
    "Multi-Media Control Map File\r\n\r\n"
    "000App_Name = Test player\r\nApp_Class = svplayer\r\nApp_File = player.exe\r\n"
    "Play_ACTION = 00001150\r\nFull_ACTION = 00101146\r\nPause_ACTION = 00000020\r\n"
    "Back_ACTION = 00000025\r\nNext_ACTION = 1011124e\r\n\r\n"
    "001App_Name = Other player\r\nApp_Class = svother\r\nApp_File = other.exe\r\n"
    "Play_ACTION = 00000020\r\nFull_ACTION = 00000046\r\nPause_ACTION = 00000050\r\n"
    "Back_ACTION = 00000025\r\nNext_ACTION = 00000027\r\n\r\n- END -\r\n";

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The window a test window's log names, once it has been shown.
HWND WindowIn(const std::vector<std::string>& log) {
  for (const auto& line : log) {
    if (line.rfind("window 0x", 0) == 0) {
      return reinterpret_cast<HWND>(std::stoull(line.substr(7), nullptr, 16));
    }
  }
  return nullptr;
}

bool HasFocus(const std::vector<std::string>& log) {
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    if (*it == "focus in") return true;
    if (*it == "focus out") return false;
  }
  return false;
}

std::vector<std::string> KeyEvents(const std::vector<std::string>& log) {
  std::vector<std::string> keys;
  for (const auto& line : log) {
    if (line.rfind("press ", 0) == 0 || line.rfind("release ", 0) == 0) keys.push_back(line);
  }
  return keys;
}

std::vector<std::string> MouseEvents(const std::vector<std::string>& log) {
  std::vector<std::string> clicks;
  for (const auto& line : log) {
    if (line.rfind("left ", 0) == 0 || line.rfind("right ", 0) == 0) clicks.push_back(line);
  }
  return clicks;
}

template <typename T>
std::vector<T> From(const std::vector<T>& all, std::size_t first) {
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
}

bool IsButtonLine(const std::string& line) {
  const auto code = line.find(" (0x");
  return code != std::string::npos && line.find("): ", code) == code + 12;
}

bool IsMouseLine(const std::string& line) {
  for (const char* name : {"mouse move (", "left button (", "right button (", "mouse report ("}) {
    if (line.rfind(name, 0) == 0) return IsButtonLine(line);
  }
  return false;
}

std::function<bool(const std::string&)> Is(const std::string& wanted) {
  return [wanted](const std::string& line) { return line == wanted; };
}

// The full path of the program that shows `window`.
std::string ProgramOf(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) return {};
  wchar_t path[MAX_PATH];
  DWORD length = MAX_PATH;
  const bool named = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  return named ? Utf8FromWide(std::wstring_view(path, length)) : std::string();
}

// Closes `window` as its close box does and waits for its program to end.
bool CloseAndAwaitEnd(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (!process) return false;
  const bool ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// A window the test opens itself, logging to LOG.
class TestWindow {
 public:
  TestWindow(const std::string& windowClass, const std::string& title, std::string log)
      : log_(std::move(log)) {
    process_.Start(Installation::TestWindowProgram(), {windowClass, title, log_});
  }
  ~TestWindow() { Close(); }
  // Its window, once shown; null when it did not appear.
  HWND Window() {
    HWND window = nullptr;
    WaitUntil([&] { return (window = WindowIn(Log())) != nullptr; });
    return window;
  }
  std::vector<std::string> Log() const { return ReadLines(log_); }
  void Close() {
    if (HWND window = WindowIn(Log()); window && process_.Running()) {
      PostMessageW(window, WM_CLOSE, 0, 0);
      process_.AwaitEnd(std::chrono::seconds(5));
    }
    process_.Terminate();
  }

 private:
  std::string log_;
  ChildProcess process_;
};

class AgentWin32E2E : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.PutTestProgram("player");
    install_.PutTestProgram("other");
    install_.PutConfigFile("mapping.txt", kMapping);
    install_.PutConfigFile("device.txt", DeviceText(5));
    static int count = 0;
    pipe_ = "sv-e2e-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++);
  }

  void TearDown() override {
    if (agent_.Id() != 0) {
      EXPECT_TRUE(agent_.Running()) << "the agent ended by itself";
    }
    // Unloaded as the tray menu's Exit does.
    if (HWND form = FindWindowW(Win32TrayForm::kWindowClass, nullptr)) {
      PostMessageW(form, Win32TrayForm::kCloseMessage, 0, 0);
      EXPECT_TRUE(agent_.AwaitEnd(std::chrono::seconds(10))) << "the agent did not unload";
    }
    agent_.Terminate();
    remote_.Terminate();
    // The programs the agent started run on their own.
    for (const wchar_t* windowClass : {L"svplayer", L"svother"}) {
      while (HWND window = FindWindowW(windowClass, nullptr)) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
        PostMessageW(window, WM_CLOSE, 0, 0);
        if (!process) break;
        if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
      }
    }
    if (HasFailure()) std::cerr << "agent said:\n" << agent_.Transcript();
  }

  std::string DeviceText(int speed) const {
    return "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = " +
           std::to_string(speed) + "\r\n\r\nApp_Name = Test player\r\n" + install_.Directory() +
           "\\player.exe\r\nApp_Name = Other player\r\n" + install_.Directory() +
           "\\other.exe\r\nApp_Name = None\r\nNot Set\r\n\r\n- END -\r\n";
  }

  std::string Logs(const std::string& name) const { return install_.Directory() + "\\" + name; }

  // The logs of the copies of test program `name` that the agent started.
  std::vector<std::string> LogsOf(const std::string& name) const {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(install_.Directory())) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(name + ".", 0) == 0 && file.ends_with(".log")) {
        paths.push_back(entry.path().string());
      }
    }
    return paths;
  }

  void StartConnected() {
    const std::string pipe = VirtualReceiverPipePath(pipe_);
    ASSERT_TRUE(remote_.Start(install_.Executable("sonavista-remote"),
                              {"--socket", pipe_, "--script", "-"}));
    ASSERT_TRUE(remote_.Next(Is("listening on " + pipe))) << remote_.Transcript();
    ASSERT_TRUE(
        agent_.Start(install_.Executable("sonavista"), {"--virtual-receiver", pipe_, "--verbose"}));
    ASSERT_TRUE(agent_.Next(Is("receiver connected: " + pipe))) << agent_.Transcript();
  }

  // Sends a step to the virtual remote. Each step begins with a no-button report, so that its
  // first button is a new press even when the step before ended with the same button.
  void Press(const std::string& script) { remote_.Write("raw 00\n" + script + "\n"); }

  // The agent's next line about a button that is not a mouse key.
  std::string NextButtonLine() {
    return agent_
        .Next([](const std::string& line) { return IsButtonLine(line) && !IsMouseLine(line); })
        .value_or("(no button line in time)");
  }

  // Application key 1 starts the test player; returns its log once its window is shown.
  std::string StartPlayer() {
    Press("press app1");
    EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): started Test player");
    std::string log;
    EXPECT_TRUE(WaitUntil([&] {
      const auto logs = LogsOf("player");
      if (logs.size() == 1) log = logs[0];
      return !log.empty() && WindowIn(ReadLines(log)) != nullptr;
    })) << "the player's window did not appear";
    return log;
  }

  // Marks: application key 1 of the running player has a line of its own.
  void BringPlayerForward() {
    Press("press app1");
    EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): brought forward Test player");
  }

  // Marks while the player is not running: its program button finds no window.
  void ProgramButtonWithoutWindow() {
    Press("press btn1");
    EXPECT_EQ(NextButtonLine(), "program button 0 (0x02000000): no window of class svplayer");
  }

  Installation install_;
  std::string pipe_;
  ChildProcess remote_;
  ChildProcess agent_;
  Win32WindowSystem windows_;
};

TEST_F(AgentWin32E2E, ApplicationKeyStartsTheProgramOnceThenBringsItForward) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  const HWND player = WindowIn(ReadLines(log));

  TestWindow cover("svcover", "Cover", Logs("cover.log"));
  const HWND coverWindow = cover.Window();
  ASSERT_NE(coverWindow, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == coverWindow; }));

  BringPlayerForward();
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == player; }))
      << "foreground " << GetForegroundWindow() << ", player " << player;
  EXPECT_TRUE(WaitUntil([&] { return HasFocus(ReadLines(log)); }));
  // Above the cover: the cover comes after it in the order from the top.
  EXPECT_TRUE(WaitUntil([&] {
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
      if (window == player) return true;
      if (window == coverWindow) return false;
    }
    return false;
  })) << "the player is not above the other window";
  EXPECT_EQ(LogsOf("player").size(), 1u) << "a second copy was started";
}

// Program buttons 1 (Ctrl+P), 2 (Ctrl+Shift+F) and 3 (Space) in turn, each after the user has
// worked in another window: every key of every stroke, modifiers held as the code says, reaches
// the player and nothing reaches the other window.
TEST_F(AgentWin32E2E, ProgramButtonsReachThePlayerWhileAnotherWindowHasTheFocus) {
  struct Stroke {
    const char* button;
    const char* line;
    std::vector<std::string> events;
  };
  const Stroke strokes[] = {
      {"btn1",
       "program button 0 (0x02000000): key stroke 00001150 to svplayer",
       {"press 0x11 held ctrl", "press 0x50 held ctrl", "release 0x50 held ctrl",
        "release 0x11 held none"}},
      {"btn2",
       "program button 1 (0x02000001): key stroke 00101146 to svplayer",
       {"press 0x11 held ctrl", "press 0x10 held ctrl+shift", "press 0x46 held ctrl+shift",
        "release 0x46 held ctrl+shift", "release 0x10 held ctrl", "release 0x11 held none"}},
      {"btn3",
       "program button 2 (0x02000002): key stroke 00000020 to svplayer",
       {"press 0x20 held none", "release 0x20 held none"}},
  };
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  TestWindow other("svwork", "Other window", Logs("other-window.log"));
  const HWND otherWindow = other.Window();
  ASSERT_NE(otherWindow, nullptr);
  for (int press = 0; press < 6; ++press) {
    const Stroke& stroke = strokes[press % 3];
    SCOPED_TRACE(std::string("press ") + std::to_string(press + 1) + " " + stroke.button);
    windows_.Activate(reinterpret_cast<WindowId>(otherWindow));
    ASSERT_TRUE(WaitUntil([&] { return HasFocus(other.Log()); }));
    const std::size_t atPlayer = KeyEvents(ReadLines(log)).size();
    const std::size_t elsewhere = KeyEvents(other.Log()).size();
    Press(std::string("press ") + stroke.button);
    EXPECT_EQ(NextButtonLine(), stroke.line);
    // Every key arrives somewhere: wait for all of them, wherever they land.
    WaitUntil([&] {
      return KeyEvents(ReadLines(log)).size() - atPlayer + KeyEvents(other.Log()).size() -
                 elsewhere >=
             stroke.events.size();
    });
    EXPECT_EQ(From(KeyEvents(ReadLines(log)), atPlayer), stroke.events);
    EXPECT_EQ(From(KeyEvents(other.Log()), elsewhere), std::vector<std::string>{});
  }
}

TEST_F(AgentWin32E2E, WhileAWindowTitledAsTheSetupToolIsOpenProgramKeysAreHeldBack) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::string log = StartPlayer();
  ASSERT_FALSE(log.empty());
  auto setup = std::make_unique<TestWindow>("svsetup", std::string(kSetupMainWindowTitle),
                                            Logs("setup.log"));
  ASSERT_NE(setup->Window(), nullptr);
  const std::size_t keysBefore = KeyEvents(ReadLines(log)).size();
  const std::size_t linesBefore = agent_.ReadPosition();

  // A program button, the running player's key, a key that would start a program and the power
  // key: nothing; the mouse still moves, and its line marks that the agent read them all.
  ASSERT_TRUE(MovePointer({300, 300}));
  Press("press btn1\npress app1\npress app2\npress power\nmove 10 0");
  EXPECT_TRUE(agent_.Next([](const std::string& line) {
    return line.rfind("mouse move (", 0) == 0;
  })) << agent_.Transcript();
  const auto said = From(agent_.Lines(), linesBefore);
  EXPECT_EQ(std::count_if(
                said.begin(), said.end(),
                [](const std::string& line) { return IsButtonLine(line) && !IsMouseLine(line); }),
            0)
      << agent_.Transcript();
  POINT pointer{};
  GetCursorPos(&pointer);
  EXPECT_EQ(pointer.x, 310);
  EXPECT_EQ(pointer.y, 300);
  EXPECT_EQ(KeyEvents(ReadLines(log)).size(), keysBefore);
  EXPECT_TRUE(LogsOf("other").empty()) << "the other player was started";

  setup.reset();
  Press("press btn1");
  EXPECT_EQ(NextButtonLine(), "program button 0 (0x02000000): key stroke 00001150 to svplayer");
  EXPECT_TRUE(WaitUntil([&] { return KeyEvents(ReadLines(log)).size() == keysBefore + 4; }));
}

TEST_F(AgentWin32E2E, MouseKeysMoveThePointerByTheReportTimesTheSpeed) {
  struct Case {
    const char* script;
    POINT moved;
  };
  const Case cases[] = {
      {"move 10 0", {10, 0}},      // the default speed moves the report's pixels
      {"move -7 3", {-7, 3}},      // left and down
      {"move 10 0 150", {30, 0}},  // three reports in a row
  };
  const POINT start{400, 300};
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_TRUE(MovePointer(start));
    Press(c.script);
    ProgramButtonWithoutWindow();
    POINT now{};
    GetCursorPos(&now);
    EXPECT_EQ(now.x, start.x + c.moved.x);
    EXPECT_EQ(now.y, start.y + c.moved.y);
  }
}

TEST_F(AgentWin32E2E, MouseButtonsPressAndReleaseOverAWindow) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  TestWindow target("svtarget", "Click target", Logs("target.log"));
  const HWND window = target.Window();
  ASSERT_NE(window, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  POINT centre{client.right / 2, client.bottom / 2};
  const std::string at = " at " + std::to_string(centre.x) + " " + std::to_string(centre.y);
  POINT onScreen = centre;
  ClientToScreen(window, &onScreen);
  struct Case {
    const char* script;
    std::vector<std::string> events;
    const char* line;
  };
  const Case cases[] = {
      {"press left", {"left press" + at, "left release" + at}, "left button (0x04000002): pressed"},
      {"press right",
       {"right press" + at, "right release" + at},
       "right button (0x04000004): pressed"},
      // Held for six reports: pressed once, released once.
      {"press left 300",
       {"left press" + at, "left release" + at},
       "left button (0x04000002): pressed"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.script);
    ASSERT_TRUE(MovePointer(onScreen));
    const std::size_t before = MouseEvents(target.Log()).size();
    const std::size_t from = agent_.ReadPosition();
    Press(k.script);
    ProgramButtonWithoutWindow();
    WaitUntil([&] { return MouseEvents(target.Log()).size() >= before + k.events.size(); });
    EXPECT_EQ(From(MouseEvents(target.Log()), before), k.events);
    const auto lines = From(agent_.Lines(), from);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), k.line), 1) << agent_.Transcript();
  }
}

// The icon's double click starts the installation's setup tool, whose window then holds program
// buttons back until it closes.
TEST_F(AgentWin32E2E, TheTrayIconsDoubleClickOpensTheSetupTool) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const std::wstring title = WideFromUtf8(kSetupMainWindowTitle);
  ASSERT_EQ(FindWindowW(nullptr, title.c_str()), nullptr);
  const HWND form = FindWindowW(Win32TrayForm::kWindowClass, nullptr);
  ASSERT_NE(form, nullptr);
  PostMessageW(form, Win32TrayForm::kIconMessage, 1, WM_LBUTTONDBLCLK);

  HWND setup = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (setup = FindWindowW(nullptr, title.c_str())) != nullptr; }))
      << "no setup window";
  EXPECT_EQ(fs::path(ProgramOf(setup)), fs::path(install_.Executable("keyloom")));
  EXPECT_TRUE(agent_.Next(Is("receiver resumed"))) << agent_.Transcript();
  Press("press btn1\nmove 1 0");
  EXPECT_TRUE(
      agent_.Next([](const std::string& line) { return line.rfind("mouse move (", 0) == 0; }));
  const auto said = agent_.Lines();
  EXPECT_EQ(
      std::count_if(said.begin(), said.end(),
                    [](const std::string& line) { return line.rfind("program button ", 0) == 0; }),
      0)
      << agent_.Transcript();

  ASSERT_TRUE(CloseAndAwaitEnd(setup));
  ProgramButtonWithoutWindow();
}

}  // namespace
}  // namespace sv::e2e
