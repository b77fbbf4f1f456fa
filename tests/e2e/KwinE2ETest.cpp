// The real agent on a headless KWin session (scripts/with-test-services.sh --kwin), driven by the
// real virtual remote: the player is a native Wayland client (sv_wayland_client, app_id
// svplayer) that prints each key, click and focus change it receives. The whole test runs as the
// session's user, as KWin lets only its own user's programs use its fake input, and one agent
// serves all of it, as on a desktop: KWin reads new desktop entries only some time after a
// program connected, so the agent's entry is put in before anything connects.
//
// The agent runs with Qt's offscreen platform: its own windows are not the subject here.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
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

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The test player's map: Ctrl+P, Ctrl+Shift+F and Space on btn1 to btn3, on btn4 Z, whose key
// differs between a US and a German keyboard, and on btn5 the media key Play/Pause.
const std::string kMapping =
    "Multi-Media Control Map File\r\n\r\n"
    "000App_Name = Test player\r\nApp_Class = svplayer\r\nApp_File = svplayer\r\n"
    "Play_ACTION = 00001150\r\nFull_ACTION = 00101146\r\nPause_ACTION = 00000020\r\n"
    "Back_ACTION = 0000005a\r\nNext_ACTION = 000000b3\r\n\r\n- END -\r\n";

class KwinE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    install_ = new AgentInstallation;
    agent_ = new LineProcess;
    remote_ = new LineProcess;
    install_->PutBundledConfig();
    install_->PutConfigFile("mapping.txt", kMapping);
    install_->PutConfigFile("device.txt",
                            "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = "
                            "5\r\n\r\nApp_Name = Test player\r\n" +
                                Dir() +
                                "/player\r\nApp_Name = None\r\nNot Set\r\n"
                                "App_Name = None\r\nNot Set\r\n\r\n- END -\r\n");
    fs::create_directory(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    // The player appends to its log, so that a second copy would show; its process id lets the
    // test minimise it.
    const std::string player = Dir() + "/player";
    std::ofstream(player) << "#!/bin/sh\necho $$ >" << Quoted(Dir() + "/player.pid") << "\nexec "
                          << Quoted(SV_WAYLAND_CLIENT) << " svplayer "
                          << Quoted("Test player in " + Dir() + "/") << " >>" << Quoted(PlayerLog())
                          << "\n";
    fs::permissions(player, fs::perms::owner_all);
    std::ofstream(fs::path(Environment("SV_KWIN_APPLICATIONS")) / "sv-kwin-e2e-agent.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sonavista under test\nExec="
        << install_->Executable("sonavista")
        << "\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
    started_ = install_->StartRemote(*remote_, Socket()) &&
               install_->StartAgent(*agent_, Socket(), Runtime()) &&
               AwaitConnected(*agent_, Socket());
  }
  static void TearDownTestSuite() {
    EndAgentRun(*agent_, *remote_, Dir() + "/", failed_);
    delete remote_;
    delete agent_;
    delete install_;
  }
  void SetUp() override {
    ASSERT_FALSE(Environment("SV_KWIN_APPLICATIONS").empty())
        << "run under with-test-services.sh --kwin";
    ASSERT_TRUE(started_) << agent_->Transcript() << remote_->Transcript();
  }
  void TearDown() override { failed_ = failed_ || HasFailure(); }

  static std::string Dir() { return install_->Directory(); }
  static std::string Runtime() { return Dir() + "/runtime"; }
  static std::string Socket() { return Dir() + "/receiver"; }
  static std::string PlayerLog() { return Dir() + "/player.log"; }

  void Press(const std::string& script) { remote_->Write("raw 00\n" + script + "\n"); }

  std::string NextButtonLine() {
    return agent_->Next(IsKeyOrVolumeLine, 10s).value_or("(no button line in time)");
  }

  // Whether the player's last focus line says it has the keyboard focus.
  static bool PlayerFocused() {
    const auto log = ReadLogLines(PlayerLog());
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (*it == "focus in") return true;
      if (*it == "focus out") return false;
    }
    return false;
  }

  static bool PlayerLogHas(const std::string& line) {
    return WaitUntil(
        [&] {
          const auto lines = ReadLogLines(PlayerLog());
          return std::find(lines.begin(), lines.end(), line) != lines.end();
        },
        10s);
  }

  // Starts the player with the application key unless it runs, then brings it forward.
  void PlayerInFront() {
    if (!fs::exists(PlayerLog())) {
      Press("press app1");
      ASSERT_EQ(NextButtonLine(), "application key 0 (0x01000000): started Test player");
    }
    ASSERT_TRUE(WaitUntil(PlayerFocused, 10s))
        << ::testing::PrintToString(ReadLogLines(PlayerLog()));
  }

  // Makes KWin use the keyboard layout, as the user's settings do.
  static void UseLayout(const std::string& layout) {
    const fs::path config = fs::path(Environment("SV_SESSION_HOME")) / ".config";
    std::ofstream(config / "kxkbrc") << "[Layout]\nLayoutList=" << layout << "\nUse=true\n";
    const ProcessOutput sent =
        RunProgram("/usr/bin/gdbus", {"emit", "--session", "--object-path", "/Layouts", "--signal",
                                      "org.kde.keyboard.reloadConfig"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
  }

  // Another native window, which KWin gives the focus as it maps it.
  void FocusElsewhere(LineProcess& other) {
    ASSERT_TRUE(other.Start(SV_WAYLAND_CLIENT, {"svelsewhere", "Somewhere else"}));
    ASSERT_TRUE(other.Next([](const std::string& l) { return l == "focus in"; }, 10s))
        << other.Transcript();
    ASSERT_TRUE(WaitUntil([] { return !PlayerFocused(); }, 10s));
  }

  static AgentInstallation* install_;
  static LineProcess* agent_;
  static LineProcess* remote_;
  static bool started_;
  static bool failed_;
};

AgentInstallation* KwinE2E::install_ = nullptr;
LineProcess* KwinE2E::agent_ = nullptr;
LineProcess* KwinE2E::remote_ = nullptr;
bool KwinE2E::started_ = false;
bool KwinE2E::failed_ = false;

TEST_F(KwinE2E, TheAgentChoosesTheKwinBackendAndSaysSo) {
  const auto& lines = agent_->Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "key strokes, mouse and windows: KDE Plasma Wayland (KWin's fake input "
                      "and a KWin script for windows)"),
            lines.end())
      << agent_->Transcript();
}

TEST_F(KwinE2E, TheApplicationKeyStartsThePlayerThenBringsItForwardFromBehindAndFromMinimised) {
  ASSERT_NO_FATAL_FAILURE(PlayerInFront());
  LineProcess other;
  ASSERT_NO_FATAL_FAILURE(FocusElsewhere(other));
  Press("press app1");
  EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): brought forward Test player");
  EXPECT_TRUE(WaitUntil(PlayerFocused, 10s));

  std::ifstream pidFile(Dir() + "/player.pid");
  pid_t player = 0;
  ASSERT_TRUE(pidFile >> player);
  ASSERT_EQ(kill(player, SIGUSR1), 0);
  ASSERT_TRUE(PlayerLogHas("minimise asked"));
  ASSERT_TRUE(WaitUntil([] { return !PlayerFocused(); }, 10s));
  Press("press app1");
  EXPECT_EQ(NextButtonLine(), "application key 0 (0x01000000): brought forward Test player");
  EXPECT_TRUE(WaitUntil(PlayerFocused, 10s));
  // One player all along.
  const auto log = ReadLogLines(PlayerLog());
  EXPECT_EQ(std::count(log.begin(), log.end(), "mapped"), 1) << ::testing::PrintToString(log);
}

TEST_F(KwinE2E, ProgramButtonStrokesReachThePlayerEachTimeAnotherNativeWindowHadTheFocus) {
  ASSERT_NO_FATAL_FAILURE(PlayerInFront());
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
    LineProcess other;
    ASSERT_NO_FATAL_FAILURE(FocusElsewhere(other));
    Press(std::string("press ") + stroke.button);
    EXPECT_EQ(NextButtonLine(), stroke.line);
    EXPECT_TRUE(PlayerLogHas(stroke.arrives))
        << ::testing::PrintToString(ReadLogLines(PlayerLog()));
    // None of it went to the window that had the focus before.
    for (const std::string& line : other.Lines()) {
      EXPECT_EQ(line.rfind("press", 0), std::string::npos) << line;
    }
  }
}

TEST_F(KwinE2E, TheRemotesMouseMovesThePointerOverThePlayerAndClicks) {
  ASSERT_NO_FATAL_FAILURE(PlayerInFront());
  // The agent's pointer starts in the middle of the screen, which the player fills.
  Press("move 10 0");
  Press("press left");
  const auto first = agent_->Next(
      [](const std::string& l) { return l == "left button (0x04000002): pressed"; }, 10s);
  ASSERT_TRUE(first) << agent_->Transcript();
  std::optional<std::string> press;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const std::string& line : ReadLogLines(PlayerLog())) {
          if (line.rfind("button left press at ", 0) == 0) press = line;
        }
        return press.has_value();
      },
      10s))
      << ::testing::PrintToString(ReadLogLines(PlayerLog()));
  int x = -1, y = -1;
  ASSERT_EQ(std::sscanf(press->c_str(), "button left press at %d %d", &x, &y), 2);
  Press("move 10 0");
  Press("press right");
  EXPECT_TRUE(
      PlayerLogHas("button right press at " + std::to_string(x + 10) + " " + std::to_string(y)))
      << ::testing::PrintToString(ReadLogLines(PlayerLog()));
}

// A media key goes to the player's MPRIS interface on the session bus while another native
// window has the focus, and no key stroke of it reaches the player's window.
TEST_F(KwinE2E, AMediaKeyReachesTheMprisPlayerOfANativeWindowWithoutTheFocus) {
  ASSERT_NO_FATAL_FAILURE(PlayerInFront());
  LineProcess mpris;
  ASSERT_TRUE(mpris.Start(SV_MPRIS_PLAYER, {"svplayer", "Test player", "svplayer"}));
  ASSERT_TRUE(mpris.Next([](const std::string& l) { return l == "ready"; })) << mpris.Transcript();
  LineProcess other;
  ASSERT_NO_FATAL_FAILURE(FocusElsewhere(other));
  Press("press btn5");
  EXPECT_EQ(NextButtonLine(), "program button 4 (0x02000004): PlayPause to MPRIS player svplayer");
  EXPECT_TRUE(mpris.Next([](const std::string& l) { return l == "PlayPause"; }))
      << mpris.Transcript();
  // A key stroke after it marks that any stroke of the media key would have arrived by now.
  const auto spaces = [] {
    const auto log = ReadLogLines(PlayerLog());
    return std::count(log.begin(), log.end(), "press space mods none");
  };
  const auto before = spaces();
  Press("press btn3");
  EXPECT_EQ(NextButtonLine(), "program button 2 (0x02000002): key stroke 00000020 to svplayer");
  ASSERT_TRUE(WaitUntil([&] { return spaces() == before + 1; }))
      << ::testing::PrintToString(ReadLogLines(PlayerLog()));
  for (const std::string& line : ReadLogLines(PlayerLog())) {
    EXPECT_EQ(line.find("XF86Audio"), std::string::npos) << line;
  }
}

// The user's layout is German: the agent types Z with the key KWin's keymap has it on (the
// integration suite tries the symbols on Shift and AltGr).
TEST_F(KwinE2E, WithAGermanKeymapTheStrokesTypeTheirOwnSymbols) {
  ASSERT_NO_FATAL_FAILURE(PlayerInFront());
  ASSERT_NO_FATAL_FAILURE(UseLayout("de"));
  ASSERT_TRUE(PlayerLogHas("keymap German"));
  LineProcess other;
  ASSERT_NO_FATAL_FAILURE(FocusElsewhere(other));
  Press("press btn4");
  EXPECT_EQ(NextButtonLine(), "program button 3 (0x02000003): key stroke 0000005a to svplayer");
  EXPECT_TRUE(PlayerLogHas("press z mods none"))
      << ::testing::PrintToString(ReadLogLines(PlayerLog()));
  UseLayout("us");
}

}  // namespace
