// The real agent with the virtual remote delivering media keys to MPRIS players on the private
// session bus of scripts/with-test-services.sh: sv_mpris_player, which says each command it
// gets, beside a test client window of the player's class; and, where it is installed, a real
// mpv with its MPRIS plugin, started by an application key from the bundled map. In every test
// another window has the focus when the button is pressed.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "AgentInstallation.h"
#include "DesktopProbe.h"
#include "LineProcess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Test player (class svplayer): program button 0 play/pause, 1 stop, 2 Space.
const std::string kMediaMapping =
    "Multi-Media Control Map File\r\n\r\n"
    "000App_Name = Test player\r\nApp_Class = svplayer\r\nApp_File = svplayer\r\n"
    "Play_ACTION = 000000b3\r\nStop_ACTION = 000000b2\r\nPause_ACTION = 00000020\r\n"
    "Back_ACTION = 00000025\r\nNext_ACTION = 00000027\r\n\r\n- END -\r\n";

const std::vector<std::string> kMediaKeyStroke{"press XF86AudioPlay state 0x0",
                                               "release XF86AudioPlay state 0x0"};

template <typename T>
std::vector<T> From(const std::vector<T>& all, std::size_t first) {
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
}

class MprisE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(install_.Executable("sonavista")));
    install_.PutBundledConfig();
    fs::create_directory(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
  }

  void TearDown() override { EndAgentRun(agent_, remote_, Dir() + "/", HasFailure()); }

  std::string Dir() const { return install_.Directory(); }
  std::string Runtime() const { return Dir() + "/runtime"; }
  std::string Socket() const { return Dir() + "/receiver"; }

  void StartAgent() {
    ASSERT_TRUE(install_.StartRemote(remote_, Socket())) << remote_.Transcript();
    ASSERT_TRUE(install_.StartAgent(agent_, Socket(), Runtime()));
    ASSERT_TRUE(AwaitConnected(agent_, Socket())) << agent_.Transcript();
  }

  // Starts a window that has the focus when the buttons are pressed.
  void FocusElsewhere() {
    other_ = std::make_unique<TestClient>("svother", "Other window", Dir() + "/other.log");
    const unsigned long window = other_->Window();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(desktop::ActivateWindow(window));
  }

  // Presses a button as a new press, and returns the agent's next line about a button.
  std::string Press(const std::string& button, std::chrono::milliseconds wait = 5s) {
    remote_.Write("raw 00\npress " + button + "\n");
    return agent_.Next(IsKeyOrVolumeLine, wait).value_or("(no button line in time)");
  }

  AgentInstallation install_;
  LineProcess remote_;
  LineProcess agent_;
  std::unique_ptr<TestClient> other_;
};

TEST_F(MprisE2E, TheTestPlayerGetsItsMediaKeysWithoutTheFocusAndTheKeysGoAsStrokesWithoutIt) {
  install_.PutConfigFile("mapping.txt", kMediaMapping);
  // The program of application key 1, which the test starts itself.
  const std::string launcher = Dir() + "/svplayer";
  std::ofstream(launcher) << "#!/bin/sh\nexec '" << SV_TEST_CLIENT << "' svplayer 'Test player' '"
                          << Dir() << "/player.log'\n";
  fs::permissions(launcher, fs::perms::owner_all);
  install_.PutConfigFile("device.txt",
                         "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = 5\r\n"
                         "\r\nApp_Name = Test player\r\n" +
                             launcher +
                             "\r\nApp_Name = None\r\nNot Set\r\nApp_Name = None"
                             "\r\nNot Set\r\n\r\n- END -\r\n");
  TestClient window("svplayer", "Test player", Dir() + "/player.log");
  ASSERT_NE(window.Window(), 0u);
  ASSERT_NO_FATAL_FAILURE(FocusElsewhere());
  ASSERT_NO_FATAL_FAILURE(StartAgent());

  {
    LineProcess player;
    ASSERT_TRUE(player.Start(SV_MPRIS_PLAYER, {"svplayer", "Test player", "svplayer"}));
    ASSERT_TRUE(player.Next(Is("ready")).has_value()) << player.Transcript();
    EXPECT_EQ(Press("btn1"), "program button 0 (0x02000000): PlayPause to MPRIS player svplayer");
    EXPECT_TRUE(player.Next(Is("PlayPause")).has_value()) << player.Transcript();
    ASSERT_TRUE(desktop::ActivateWindow(other_->Window()));
    EXPECT_EQ(Press("btn2"), "program button 1 (0x02000001): Stop to MPRIS player svplayer");
    EXPECT_TRUE(player.Next(Is("Stop")).has_value()) << player.Transcript();
    // Neither window got a key: the commands went over the bus alone.
    EXPECT_EQ(KeyEvents(window.Log()), std::vector<std::string>{});
    EXPECT_EQ(KeyEvents(other_->Log()), std::vector<std::string>{});
  }

  struct Fallback {
    const char* name;
    std::vector<std::string> playerArguments;  // empty: no player runs
    std::string why;
  };
  const Fallback fallbacks[] = {
      {"no player", {}, "no MPRIS player matches it"},
      {"a player that refuses",
       {"svplayer", "Test player", "svplayer", "--refuse"},
       "MPRIS player svplayer did not take PlayPause: org.freedesktop.DBus.Error.NotSupported: "
       "this player takes no commands"},
  };
  for (const Fallback& fallback : fallbacks) {
    SCOPED_TRACE(fallback.name);
    LineProcess player;
    if (!fallback.playerArguments.empty()) {
      ASSERT_TRUE(player.Start(SV_MPRIS_PLAYER, fallback.playerArguments));
      ASSERT_TRUE(player.Next(Is("ready")).has_value()) << player.Transcript();
    }
    ASSERT_TRUE(desktop::ActivateWindow(other_->Window()));
    const std::size_t before = KeyEvents(window.Log()).size();
    EXPECT_EQ(Press("btn1"),
              "program button 0 (0x02000000): key stroke 000000b3 to svplayer; " + fallback.why);
    WaitUntil([&] { return KeyEvents(window.Log()).size() >= before + kMediaKeyStroke.size(); });
    EXPECT_EQ(From(KeyEvents(window.Log()), before), kMediaKeyStroke);
  }
  EXPECT_EQ(KeyEvents(other_->Log()), std::vector<std::string>{});
}

// mpv's MPRIS state, as a desktop's media controls read it.
std::string PlaybackStatus(const std::string& busName) {
  const ProcessOutput out =
      RunProgram("gdbus", {"call", "--session", "-d", busName, "-o", "/org/mpris/MediaPlayer2",
                           "-m", "org.freedesktop.DBus.Properties.Get",
                           "org.mpris.MediaPlayer2.Player", "PlaybackStatus"});
  return out.exitCode == 0 ? out.out : out.err;
}

TEST_F(MprisE2E, MpvFromTheBundledMapPausesAndPlaysOnItsPlayPauseButton) {
  constexpr char kMpv[] = "/usr/bin/mpv";
  constexpr char kPlugin[] = "/usr/lib/mpv-mpris/mpris.so";
  if (!fs::exists(kMpv) || !fs::exists(kPlugin)) {
    GTEST_SKIP() << "needs mpv and its MPRIS plugin (packages mpv, mpv-mpris)";
  }
  // The agent starts programs without arguments: a script named after mpv plays an endless test
  // picture in a small window, with the MPRIS plugin and no sound.
  const std::string launcher = Dir() + "/mpv";
  std::ofstream(launcher) << "#!/bin/sh\nexec " << kMpv << " --no-config --vo=x11 --ao=null"
                          << " --script=" << kPlugin << " --title=svmpv --loop=inf"
                          << " --log-file='" << Dir() << "/mpv.log'"
                          << " av://lavfi:testsrc=size=160x120:rate=5 >/dev/null 2>&1\n";
  fs::permissions(launcher, fs::perms::owner_all);
  install_.PutConfigFile(
      "device.txt",
      "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = 5\r\n"
      "\r\nApp_Name = mpv\r\n" +
          launcher +
          "\r\nApp_Name = None\r\nNot Set\r\nApp_Name = None\r\nNot Set\r\n\r\n- "
          "END -\r\n");
  ASSERT_NO_FATAL_FAILURE(FocusElsewhere());
  ASSERT_NO_FATAL_FAILURE(StartAgent());

  EXPECT_EQ(Press("app1"), "application key 0 (0x01000000): started mpv");
  const std::string busName = "org.mpris.MediaPlayer2.mpv";
  ASSERT_TRUE(WaitUntil([] { return desktop::VisibleWindowTitled("svmpv") != 0; }, 20s));
  ASSERT_TRUE(WaitUntil([&] { return PlaybackStatus(busName) == "(<'Playing'>,)\n"; }, 20s))
      << PlaybackStatus(busName);

  for (const char* status : {"Paused", "Playing"}) {
    SCOPED_TRACE(status);
    ASSERT_TRUE(desktop::ActivateWindow(other_->Window()));
    EXPECT_EQ(Press("btn1"), "program button 0 (0x02000000): PlayPause to MPRIS player mpv");
    EXPECT_TRUE(WaitUntil([&] {
      return PlaybackStatus(busName) == std::string("(<'") + status + "'>,)\n";
    })) << PlaybackStatus(busName);
  }
  EXPECT_EQ(KeyEvents(other_->Log()), std::vector<std::string>{});
}

}  // namespace
