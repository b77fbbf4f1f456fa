// The real agent on a headless sway session (scripts/with-test-services.sh --wayland), driven by
// the real virtual remote: the player is a native Wayland client (sv_wayland_client, app_id
// svplayer) that prints each key it receives; the other player an X client on the session's
// XWayland (sv_test_client, class svother), run as the session's user.
//
// The agent runs with Qt's offscreen platform: its own windows are not the subject here, and
// XWayland would let in only the session user's clients.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "AgentInstallation.h"
#include "DesktopProbe.h"
#include "LineProcess.h"
#include "SessionUser.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class WaylandE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(WaylandSocket().empty()) << "run under with-test-services.sh --wayland";
    install_.PutBundledConfig();
    install_.PutConfigFile("mapping.txt", kTestPlayersMapping);
    install_.PutConfigFile("device.txt",
                           "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = "
                           "5\r\n\r\nApp_Name = Test player\r\n" +
                               Dir() + "/player\r\nApp_Name = Other player\r\n" + Dir() +
                               "/other\r\nApp_Name = None\r\nNot Set\r\n\r\n- END -\r\n");
    // The session user writes the X client's log.
    fs::permissions(Dir(), fs::perms::others_exec, fs::perm_options::add);
    fs::create_directory(Logs());
    fs::permissions(Logs(), fs::perms::all);
    fs::create_directory(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    // The native player prints what it receives into its log.
    Launcher("player", "exec " + Quoted(SV_WAYLAND_CLIENT) + " svplayer " +
                           Quoted("Test player in " + Dir() + "/") + " >" + Quoted(PlayerLog()));
    std::string other;
    for (const std::string& part : AsSessionUser({RunnableBySessionUser(SV_TEST_CLIENT), "svother",
                                                  "Other player", Logs() + "/other.log"})) {
      other += Quoted(part) + " ";
    }
    Launcher("other", "exec " + other);
  }

  // The players the agent started each name this test's directory.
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
    ASSERT_TRUE(install_.StartRemote(remote_, Socket())) << remote_.Transcript();
    ASSERT_TRUE(install_.StartAgent(agent_, Socket(), Runtime()));
    ASSERT_TRUE(AwaitConnected(agent_, Socket())) << agent_.Transcript();
  }

  // Starts the native player with application key 0, then another native window that takes the
  // focus from it, as a user's click would.
  void StartPlayerThenFocusElsewhere(LineProcess& other) {
    Press("press app1");
    EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): started Test player");
    ASSERT_TRUE(LogHas(PlayerLog(), "mapped"));
    ASSERT_TRUE(other.Start(SV_WAYLAND_CLIENT, {"svelsewhere", "Somewhere else"},
                            {{"WAYLAND_DISPLAY", WaylandSocket()}}));
    ASSERT_TRUE(other.Next([](const std::string& l) { return l == "focus in"; }, 10s));
  }

  void Press(const std::string& script) { remote_.Write("raw 00\n" + script + "\n"); }

  std::string NextButtonLine() {
    return agent_.Next(IsKeyOrVolumeLine, 10s).value_or("(no button line in time)");
  }

  // Whether the log's last focus line says it has the keyboard focus.
  static bool Focused(const std::vector<std::string>& log) {
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (*it == "focus in") return true;
      if (*it == "focus out") return false;
    }
    return false;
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
};

TEST_F(WaylandE2E, TheAgentChoosesTheWaylandBackendAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  const auto& lines = agent_.Lines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           return line.rfind("key strokes, mouse and windows: Wayland", 0) == 0;
                         }),
            lines.end())
      << agent_.Transcript();
}

TEST_F(WaylandE2E, TheApplicationKeyRaisesTheNativePlayerFoundByItsAppId) {
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  LineProcess other;
  ASSERT_NO_FATAL_FAILURE(StartPlayerThenFocusElsewhere(other));
  ASSERT_TRUE(WaitUntil([&] { return !Focused(ReadLogLines(PlayerLog())); }, 10s));

  Press("press app1");
  EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): brought forward Test player");
  EXPECT_TRUE(WaitUntil([&] { return Focused(ReadLogLines(PlayerLog())); }, 10s));
}

TEST_F(WaylandE2E, ProgramButtonStrokesReachTheNativePlayerWithTheirModifiers) {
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
    Press(std::string("press ") + stroke.button);
    EXPECT_EQ(NextButtonLine(), stroke.line);
    EXPECT_TRUE(LogHas(PlayerLog(), stroke.arrives))
        << ::testing::PrintToString(ReadLogLines(PlayerLog()));
  }
  // None of it went to the window that had the focus before.
  for (const std::string& line : other.Lines())
    EXPECT_EQ(line.rfind("press", 0), std::string::npos);
}

TEST_F(WaylandE2E, AnXWaylandPlayerInTheSameSessionGetsItsStrokes) {
  ASSERT_NO_FATAL_FAILURE(StartAgent());
  Press("press app2");
  EXPECT_EQ(NextButtonLine(), "application key 1 (0x01000001): started Other player");
  const std::string log = Logs() + "/other.log";
  ASSERT_TRUE(WaitUntil([&] { return MappedWindow(ReadLogLines(log)) != 0; }, 10s));
  // Its first program button is Space.
  Press("press btn1");
  EXPECT_EQ(NextButtonLine(), "program button 0 (0x02000000): key stroke 00000020 to svother");
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto keys = KeyEvents(ReadLogLines(log));
        return std::find(keys.begin(), keys.end(), "press space state 0x0") != keys.end();
      },
      10s))
      << ::testing::PrintToString(ReadLogLines(log));
}

// A media key goes to the player's MPRIS interface on the session bus while another native
// window has the focus; the player's window is found by its app_id all the same.
TEST_F(WaylandE2E, AMediaKeyReachesTheMprisPlayerOfANativeWindowWithoutTheFocus) {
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
  ASSERT_TRUE(player.Next([](const std::string& l) { return l == "ready"; }))
      << player.Transcript();

  Press("press btn1");
  EXPECT_EQ(NextButtonLine(), "program button 0 (0x02000000): PlayPause to MPRIS player svplayer");
  EXPECT_TRUE(player.Next([](const std::string& l) { return l == "PlayPause"; }))
      << player.Transcript();
  // A key stroke after it marks that any stroke of the media key would have arrived by now.
  Press("press btn3");
  EXPECT_EQ(NextButtonLine(), "program button 2 (0x02000002): key stroke 00000020 to svplayer");
  EXPECT_TRUE(LogHas(PlayerLog(), "press space mods none"));
  for (const std::string& line : ReadLogLines(PlayerLog())) {
    EXPECT_EQ(line.find("XF86Audio"), std::string::npos) << line;
  }
}

// The user names X11 in the environment, but this session's XWayland lets in only the session's
// user, and the agent runs as another: it says why X11 cannot serve and takes the next way.
TEST_F(WaylandE2E, ANamedBackendThatCannotServeIsSaidAndTheNextOneIsUsed) {
  ASSERT_TRUE(install_.StartRemote(remote_, Socket())) << remote_.Transcript();
  ASSERT_TRUE(agent_.Start(install_.Executable("sonavista"),
                           {"--virtual-receiver", Socket(), "--verbose"},
                           {{"XDG_RUNTIME_DIR", Runtime()},
                            {"WAYLAND_DISPLAY", WaylandSocket()},
                            {"SONAVISTA_SESSION_BACKEND", "x11"}}));
  const auto refused = agent_.NextStartingWith("sonavista: SONAVISTA_SESSION_BACKEND=x11: ", 15s);
  ASSERT_TRUE(refused) << agent_.Transcript();
  EXPECT_NE(refused->find("cannot open the X display"), std::string::npos) << *refused;
  EXPECT_TRUE(refused->ends_with("; the next backend that serves this session is used"))
      << *refused;
  EXPECT_EQ(agent_.NextStartingWith("key strokes, mouse and windows: "),
            "key strokes, mouse and windows: Wayland (virtual keyboard, virtual pointer and "
            "toplevel list of the compositor)")
      << agent_.Transcript();
  ASSERT_TRUE(agent_.NextStartingWith("receiver connected: ")) << agent_.Transcript();
}

// Weston's headless compositor offers none of the three protocols: the agent says, for each,
// what will not work, and goes on with X11.
TEST_F(WaylandE2E, OnACompositorWithoutTheProtocolsTheAgentSaysWhatWillNotWorkAndUsesX11) {
  const std::string runtime = Dir() + "/weston-runtime";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  LineProcess weston;
  ASSERT_TRUE(weston.Start(
      "/usr/bin/weston", {"--backend=headless-backend.so", "--socket=weston-test", "--idle-time=0"},
      {{"XDG_RUNTIME_DIR", runtime}}));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(runtime + "/weston-test"); }, 15s))
      << weston.Transcript();

  ASSERT_TRUE(install_.StartRemote(remote_, Socket())) << remote_.Transcript();
  ASSERT_TRUE(agent_.Start(
      install_.Executable("sonavista"), {"--virtual-receiver", Socket(), "--verbose"},
      {{"XDG_RUNTIME_DIR", Runtime()}, {"WAYLAND_DISPLAY", runtime + "/weston-test"}}));
  ASSERT_TRUE(agent_.NextStartingWith("key strokes, mouse and windows: ", 15s))
      << agent_.Transcript();
  const auto& lines = agent_.Lines();
  for (const char* notice :
       {"sonavista: this Wayland compositor offers no virtual keyboard "
        "(zwp_virtual_keyboard_manager_v1): key strokes reach only XWayland windows",
        "sonavista: this Wayland compositor offers no virtual pointer "
        "(zwlr_virtual_pointer_manager_v1): the remote's mouse works only over XWayland windows",
        "sonavista: this Wayland compositor offers no list of windows "
        "(zwlr_foreign_toplevel_manager_v1): only XWayland windows are found and brought forward",
        "key strokes, mouse and windows: X11 through XWayland"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), notice), lines.end()) << notice << "\n"
                                                                          << agent_.Transcript();
  }
  ASSERT_TRUE(agent_.NextStartingWith("receiver connected: ")) << agent_.Transcript();
}

}  // namespace
