// The real agent on a headless GNOME Shell with the agent's Shell extension loaded
// (scripts/with-test-services.sh --gnome), driven by the real virtual remote: the player is a
// native Wayland client (sv_wayland_client, app_id svplayer) that prints what it receives. The
// extension answers only the session's user, so the agent runs as that user; what a user does by
// hand (click another window, minimise the player) the test asks of the extension as that user.
//
// The agent runs with Qt's offscreen platform: its own windows are not the subject here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "AgentInstallation.h"
#include "DesktopProbe.h"
#include "LineProcess.h"
#include "SessionUser.h"

namespace {

using namespace std::chrono_literals;
using desktop::Point;
namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct ShellWindow {
  std::string id;
  std::string className;
  bool minimised = false;
  bool focused = false;
};

// Calls the extension as the session's user; the reply in gdbus' text form.
std::string CallShell(const std::string& method, const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> command = {"/usr/bin/gdbus",
                                      "call",
                                      "--session",
                                      "-d",
                                      "org.sonavista.Shell",
                                      "-o",
                                      "/org/sonavista/Shell",
                                      "-m",
                                      "org.sonavista.Shell1." + method};
  command.insert(command.end(), arguments.begin(), arguments.end());
  command = AsSessionUser(command);
  const ProcessOutput output =
      RunProgram(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
  return output.out + output.err;
}

std::vector<ShellWindow> Windows() {
  // ([(uint64 12, 'svplayer', 'Test player in ...', false, true, false), (13, ...)],): the type
  // is named once.
  static const std::regex window(
      R"re(\((?:uint64 )?(\d+), '([^']*)', '[^']*', (true|false), (true|false), (true|false)\))re");
  const std::string reply = CallShell("ListWindows");
  std::vector<ShellWindow> windows;
  for (std::sregex_iterator it(reply.begin(), reply.end(), window), end; it != end; ++it) {
    windows.push_back({(*it)[1], (*it)[2], (*it)[3] == "true", (*it)[4] == "true"});
  }
  return windows;
}

std::vector<ShellWindow> WindowsOf(const std::string& className) {
  std::vector<ShellWindow> found;
  for (const ShellWindow& window : Windows()) {
    if (window.className == className) found.push_back(window);
  }
  return found;
}

// As a user's click on the window would.
bool ActivateWindowOf(const std::string& className) {
  const auto windows = WindowsOf(className);
  return windows.size() == 1 &&
         CallShell("Activate", {windows[0].id}).find("true") != std::string::npos &&
         WaitUntil([&] { return WindowsOf(className).at(0).focused; }, 5s);
}

bool MinimiseWindowOf(const std::string& className) {
  const auto windows = WindowsOf(className);
  return windows.size() == 1 &&
         CallShell("SetMinimised", {windows[0].id, "true"}).find("true") != std::string::npos;
}

std::optional<Point> ShellPointer() {
  static const std::regex position(R"(\((-?\d+), (-?\d+)\))");
  const std::string reply = CallShell("PointerPosition");
  std::smatch match;
  if (!std::regex_search(reply, match, position)) return std::nullopt;
  return Point{std::stoi(match[1]), std::stoi(match[2])};
}

// The agent's installation and its run on the session; GnomeE2E with the extension loaded,
// GnomeFirstRunE2E without it.
class GnomeSessionE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WaylandSocket().empty()) << "run under with-test-services.sh --gnome";
    install_.PutBundledConfig();
    install_.PutConfigFile("mapping.txt", kTestPlayersMapping);
    install_.PutConfigFile("device.txt",
                           "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = "
                           "5\r\n\r\nApp_Name = Test player\r\n" +
                               Dir() +
                               "/player\r\nApp_Name = None\r\nNot Set\r\nApp_Name = "
                               "None\r\nNot Set\r\n\r\n- END -\r\n");
    fs::create_directory(Logs());
    fs::create_directory(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    client_ = RunnableBySessionUser(SV_WAYLAND_CLIENT);
    Launcher("player", "exec " + Quoted(client_) + " svplayer " +
                           Quoted("Test player in " + Dir() + "/") + " >" + Quoted(PlayerLog()));
    // The agent, running as the session's user, reads and writes its installation.
    if (const char* user = std::getenv("SV_SESSION_USER")) {
      ASSERT_EQ(RunProgram("/bin/chown", {"-R", std::string(user) + ":", Dir()}).exitCode, 0);
    }
  }

  void TearDown() override { EndAgentRun(agent_, remote_, Dir() + "/", HasFailure()); }

  std::string Dir() const { return install_.Directory(); }
  std::string Logs() const { return Dir() + "/logs"; }
  std::string Runtime() const { return Dir() + "/runtime"; }
  std::string Socket() const { return Dir() + "/receiver"; }
  std::string PlayerLog() const { return Logs() + "/player.log"; }

  void Launcher(const std::string& name, const std::string& command) {
    const std::string path = Dir() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << command << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }

  void StartAgent() {
    // The remote too, so that the agent may use its socket.
    const std::vector<std::string> remote = AsSessionUser(
        {install_.Executable("sonavista-remote"), "--socket", Socket(), "--script", "-"});
    ASSERT_TRUE(remote_.Start(remote.front(), {remote.begin() + 1, remote.end()}));
    ASSERT_TRUE(remote_.Next(Is("listening on " + Socket()))) << remote_.Transcript();
    const std::vector<std::string> command = AsSessionUser(
        {install_.Executable("sonavista"), "--virtual-receiver", Socket(), "--verbose"});
    ASSERT_TRUE(
        agent_.Start(command.front(), {command.begin() + 1, command.end()},
                     {{"XDG_RUNTIME_DIR", Runtime()}, {"WAYLAND_DISPLAY", WaylandSocket()}}));
    ASSERT_TRUE(AwaitConnected(agent_, Socket())) << agent_.Transcript();
  }

  // Starts the native player with application key 0, then another native window that takes the
  // focus from it.
  void StartPlayerThenFocusElsewhere(LineProcess& other) {
    Press("press app1");
    EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): started Test player");
    ASSERT_TRUE(LogHas(PlayerLog(), "mapped"));
    ASSERT_TRUE(other.Start(client_, {"svelsewhere", "Somewhere else"}));
    ASSERT_TRUE(other.Next(Is("mapped"), 10s)) << other.Transcript();
    ASSERT_TRUE(ActivateWindowOf("svelsewhere"));
    ASSERT_TRUE(other.Next(Is("focus in"), 10s)) << other.Transcript();
  }

  void Press(const std::string& script) { remote_.Write("raw 00\n" + script + "\n"); }

  std::string NextButtonLine() {
    return agent_.Next(IsKeyOrVolumeLine, 10s).value_or("(no button line in time)");
  }

  bool LogHas(const std::string& path, const std::string& line) {
    return WaitUntil(
        [&] {
          const auto lines = ReadLogLines(path);
          return std::find(lines.begin(), lines.end(), line) != lines.end();
        },
        10s);
  }

  AgentInstallation install_;
  LineProcess remote_;
  LineProcess agent_;
  std::string client_;
};

class GnomeE2E : public GnomeSessionE2E {
 protected:
  void SetUp() override {
    const std::string listed = CallShell("ListWindows");
    ASSERT_EQ(listed.find("Error"), std::string::npos)
        << "the Shell extension must run: " << listed;
    GnomeSessionE2E::SetUp();
  }
};

TEST_F(GnomeE2E, TheAgentChoosesTheGnomeBackendAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  const auto& lines = agent_.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "key strokes, mouse and windows: GNOME Shell (the agent's Shell extension)"),
            lines.end())
      << agent_.Transcript();
  // Nothing about the protocols of other compositors, which GNOME's does not need.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("this Wayland compositor offers no"), std::string::npos) << line;
  }
}

TEST_F(GnomeE2E, TheApplicationKeyRaisesTheNativePlayerAlsoFromMinimisedWithoutASecondCopy) {
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  LineProcess other;
  ASSERT_NO_FATAL_FAILURE(StartPlayerThenFocusElsewhere(other));
  for (bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "minimised" : "behind another window");
    if (minimised) {
      ASSERT_TRUE(MinimiseWindowOf("svplayer"));
      ASSERT_TRUE(ActivateWindowOf("svelsewhere"));
    }
    ASSERT_FALSE(WindowsOf("svplayer").at(0).focused);
    Press("press app1");
    EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): brought forward Test player");
    EXPECT_TRUE(WaitUntil([] { return WindowsOf("svplayer").at(0).focused; }, 10s));
    const auto players = WindowsOf("svplayer");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_FALSE(players[0].minimised);
    ASSERT_TRUE(ActivateWindowOf("svelsewhere"));
  }
}

TEST_F(GnomeE2E, ProgramButtonStrokesReachTheNativePlayerEachTimeAnotherWindowHadTheFocus) {
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  LineProcess other;
  ASSERT_NO_FATAL_FAILURE(StartPlayerThenFocusElsewhere(other));
  struct Stroke {
    const char* button;
    const char* line;
    const char* arrives;
  };
  const Stroke strokes[] = {
      {"btn1", "program button 0 (0x02000000): key stroke 00001150 to svplayer",
       "press p mods ctrl"},
      {"btn2", "program button 1 (0x02000001): key stroke 00101146 to svplayer",
       "press F mods shift+ctrl"},
      {"btn3", "program button 2 (0x02000002): key stroke 00000020 to svplayer",
       "press space mods none"},
  };
  for (const Stroke& stroke : strokes) {
    SCOPED_TRACE(stroke.button);
    ASSERT_TRUE(ActivateWindowOf("svelsewhere"));
    Press(std::string("press ") + stroke.button);
    EXPECT_EQ(NextButtonLine(), stroke.line);
    EXPECT_TRUE(LogHas(PlayerLog(), stroke.arrives))
        << ::testing::PrintToString(ReadLogLines(PlayerLog()));
  }
  for (const std::string& line : other.Lines()) {
    EXPECT_EQ(line.rfind("press", 0), std::string::npos) << line;
  }
}

TEST_F(GnomeE2E, TheRemotesMouseMovesThePointerAndClicks) {
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  Press("press app1");
  EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): started Test player");
  ASSERT_TRUE(LogHas(PlayerLog(), "mapped"));
  ASSERT_TRUE(ActivateWindowOf("svplayer"));
  // The player opens in the middle of the 1280x720 screen.
  ASSERT_NE(CallShell("MovePointer", {"630.0", "360.0"}).find("()"), std::string::npos);
  Press("move 10 0");
  Press("press left");
  EXPECT_TRUE(WaitUntil([] { return ShellPointer() == Point{640, 360}; }, 10s));
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto lines = ReadLogLines(PlayerLog());
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
          return line.rfind("button left release at ", 0) == 0;
        });
      },
      10s))
      << ::testing::PrintToString(ReadLogLines(PlayerLog()));
}

// A media key goes to the player's MPRIS interface on the session bus while another native
// window has the focus; the player's window is found by its app_id all the same.
TEST_F(GnomeE2E, AMediaKeyReachesTheMprisPlayerOfANativeWindowWithoutTheFocus) {
  install_.PutConfigFile(
      "mapping.txt",
      "Multi-Media Control Map File\r\n\r\n"
      "000App_Name = Test player\r\nApp_Class = svplayer\r\nApp_File = svplayer\r\n"
      "Play_ACTION = 000000b3\r\nStop_ACTION = 000000b2\r\nPause_ACTION = 00000020\r\n"
      "Back_ACTION = 00000025\r\nNext_ACTION = 00000027\r\n\r\n- END -\r\n");
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  LineProcess other;
  ASSERT_NO_FATAL_FAILURE(StartPlayerThenFocusElsewhere(other));
  LineProcess player;
  ASSERT_TRUE(player.Start(SV_MPRIS_PLAYER, {"svplayer", "Test player", "svplayer"}));
  ASSERT_TRUE(player.Next(Is("ready"))) << player.Transcript();

  Press("press btn1");
  EXPECT_EQ(NextButtonLine(), "program button 0 (0x02000000): PlayPause to MPRIS player svplayer");
  EXPECT_TRUE(player.Next(Is("PlayPause"))) << player.Transcript();
  // A key stroke after it marks that any stroke of the media key would have arrived by now.
  Press("press btn3");
  EXPECT_EQ(NextButtonLine(), "program button 2 (0x02000002): key stroke 00000020 to svplayer");
  EXPECT_TRUE(LogHas(PlayerLog(), "press space mods none"));
  for (const std::string& line : ReadLogLines(PlayerLog())) {
    EXPECT_EQ(line.find("XF86Audio"), std::string::npos) << line;
  }
}

using GnomeFirstRunE2E = GnomeSessionE2E;

// Installed, not yet loaded by the Shell: the agent enables the extension, says that one log-in
// is needed, and goes through mutter's remote desktop and XWayland meanwhile.
TEST_F(GnomeFirstRunE2E, TheAgentEnablesTheExtensionAndSaysThatALogInIsNeeded) {
  ASSERT_NE(CallShell("ListWindows").find("ServiceUnknown"), std::string::npos)
      << "run without the extension";
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  const auto& lines = agent_.Lines();
  const auto notice = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with(
        "sonavista: the agent's GNOME Shell extension sonavista-shell@sonavista "
        "is enabled now; GNOME Shell loads it at log-in: log out and in once.");
  });
  EXPECT_NE(notice, lines.end()) << agent_.Transcript();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "key strokes, mouse and windows: GNOME Shell (mutter's remote desktop until "
                      "the agent's Shell extension is loaded; XWayland's windows)"),
            lines.end())
      << agent_.Transcript();
  const std::vector<std::string> get =
      AsSessionUser({"/usr/bin/gsettings", "get", "org.gnome.shell", "enabled-extensions"});
  EXPECT_NE(
      RunProgram(get.front(), {get.begin() + 1, get.end()}).out.find("sonavista-shell@sonavista"),
      std::string::npos);
}

}  // namespace
