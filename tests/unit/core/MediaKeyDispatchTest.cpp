// Program buttons whose key stroke is a media key, delivered to the program's MPRIS player.
#include "AgentFixture.h"

namespace sv::testing {
namespace {

// Program buttons 0 to 4 of Player A: play/pause, stop, next, previous, and Ctrl+Play/Pause.
const std::string kMediaMapping =
    "Multi-Media Control Map File\r\n\r\n"
    "000App_Name = Player A\r\nApp_Class = PlayerA\r\nApp_File = player-a\r\n"
    "Play_ACTION = 000000b3\r\nStop_ACTION = 000000b2\r\nNext_ACTION = 000000b0\r\n"
    "Back_ACTION = 000000b1\r\nOdd_ACTION = 000011b3\r\n\r\n" +
    MapSection("001", "Player B", "PlayerB") + "- END -\r\n";

// Player A's MPRIS bus name. Its last part, playera, is how the expected log lines name the
// player.
constexpr char kBusName[] = "org.mpris.MediaPlayer2.playera";

// A program map with media-key strokes is loaded at start-up, and two windows are open: player
// A's, and an editor that each press focuses first.
class MediaKeyDispatch : public AgentFixture {
 protected:
  void SetUp() override {
    // The map has to be written before StartOrFail, because start-up reads it; writing it later
    // would leave the default map in force.
    sim.files.PutFile(paths.mapFile, kMediaMapping);
    StartOrFail();
    // Class PlayerA is the App_Class of the map's 000 section, so program buttons 0 to 4 act on
    // this window.
    playerA = sim.windows.Open({"PlayerA", "Player A - song.ogg"});
    editor = sim.windows.Open({"Editor", "notes.txt"});
    sim.windows.Settle();
  }

  // Presses program button `button` while the editor has the focus, and lets the next tick
  // come; returns the lines the press gave.
  std::vector<std::string> Press(int button) {
    // Focusing the editor before every press shows that the player is reached even though its
    // window is not in front.
    sim.windows.Activate(editor);
    sim.windows.Settle();
    // Only the log lines written after this index are returned, so lines from SetUp or from
    // earlier cases never appear in the result.
    const std::size_t from = log.size();
    // The code passed to Tick is 0x20 plus the button, so button 2 sends 0x22, which the log
    // reports as program button 2 (0x02000002). The IdleTick that follows lets the press's later
    // steps finish.
    Tick(static_cast<std::uint8_t>(0x20 + button));
    IdleTick();
    return {log.begin() + static_cast<std::ptrdiff_t>(from), log.end()};
  }

  WindowId playerA = 0, editor = 0;
};

// Each row starts one player, or none, and checks three things: the log line, the commands the bus
// players took, and which windows received key strokes.
TEST_F(MediaKeyDispatch, MediaKeysGoToTheMatchingPlayerAndOthersAsKeyStrokes) {
  struct Case {
    const char* name;
    MediaPlayer player;  // on the bus; an empty bus name: none
    int button;
    // The commands that the simulated players accepted, each paired with its bus name.
    std::vector<SimMediaPlayers::Taken> taken;
    std::string line;
  };
  const std::string button0 = "program button 0 (0x02000000): ";
  // The first three rows match through a different field each. In the first, the desktop entry
  // equals App_File. In the second, the identity "playera" matches class PlayerA. In the third,
  // the desktop entry "PLAYERA" matches it. The last two show that the match ignores case.
  const Case cases[] = {
      {"desktop entry names the file",
       {kBusName, "Player Eh", "player-a"},
       0,
       {{kBusName, MediaCommand::PlayPause}},
       button0 + "PlayPause to MPRIS player playera"},
      {"identity names the class",
       {kBusName, "playera", ""},
       1,
       {{kBusName, MediaCommand::Stop}},
       "program button 1 (0x02000001): Stop to MPRIS player playera"},
      {"desktop entry names the class",
       {kBusName, "", "PLAYERA"},
       2,
       {{kBusName, MediaCommand::Next}},
       "program button 2 (0x02000002): Next to MPRIS player playera"},
      {"previous",
       {kBusName, "Player A", "player-a"},
       3,
       {{kBusName, MediaCommand::Previous}},
       "program button 3 (0x02000003): Previous to MPRIS player playera"},
      {"no player matches",
       {"org.mpris.MediaPlayer2.vlc", "VLC media player", "vlc"},
       0,
       {},
       button0 + "key stroke 000000b3 to PlayerA; no MPRIS player matches it"},
      {"no player at all",
       {},
       1,
       {},
       "program button 1 (0x02000001): key stroke 000000b2 to PlayerA; no MPRIS player matches "
       "it"},
      {"a modifier makes it a key stroke",
       {kBusName, "Player A", "player-a"},
       4,
       {},
       "program button 4 (0x02000004): key stroke 000011b3 to PlayerA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh SimMediaPlayers clears what earlier rows left behind: taken commands, listings and
    // started players.
    sim.mediaPlayers = SimMediaPlayers{};
    if (!c.player.busName.empty()) sim.mediaPlayers.Start(c.player);
    // Key batches and targets are cleared so that the keyTargets check sees only this row's press.
    sim.input.keyBatches.clear();
    sim.input.keyTargets.clear();
    EXPECT_EQ(Press(c.button), std::vector<std::string>{c.line});
    EXPECT_EQ(sim.mediaPlayers.taken, c.taken);
    // Either the player took the command, or the key went to the player's window.
    const bool asKeyStroke = c.taken.empty();
    EXPECT_EQ(sim.input.keyTargets,
              asKeyStroke ? std::vector<WindowId>{playerA} : std::vector<WindowId>{});
  }
}

// The window is minimised and does not take focus. The command still goes over the bus, and the
// window is restored and activated last anyway. No key batch is sent.
TEST_F(MediaKeyDispatch, ThePlayersWindowComesForwardAlthoughTheCommandNeedsNoFocus) {
  sim.mediaPlayers.Start({kBusName, "Player A", "player-a"});
  sim.windows.At(playerA).minimised = true;
  sim.windows.At(playerA).takesFocus = false;
  EXPECT_EQ(Press(0),
            std::vector<std::string>{"program button 0 (0x02000000): PlayPause to MPRIS player "
                                     "playera"});
  EXPECT_EQ(sim.windows.restored, std::vector<WindowId>{playerA});
  EXPECT_EQ(sim.windows.activated.back(), playerA);
  EXPECT_TRUE(sim.input.keyBatches.empty());
}

// With the class's window closed, the press stops at the window lookup. The zero listings count
// shows the bus is never asked for its players.
TEST_F(MediaKeyDispatch, APlayerWithoutItsWindowGetsNothing) {
  sim.mediaPlayers.Start({kBusName, "Player A", "player-a"});
  sim.windows.Close(playerA);
  EXPECT_EQ(Press(0),
            std::vector<std::string>{"program button 0 (0x02000000): no window of class PlayerA"});
  EXPECT_EQ(sim.mediaPlayers.listings, 0);
  EXPECT_TRUE(sim.mediaPlayers.taken.empty());
}

// Each failure reason follows "; " on the key-stroke line, and the stroke goes to the player's
// window instead.
TEST_F(MediaKeyDispatch, AFailedDeliveryFallsBackToTheKeyStrokeAndSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(SimMediaPlayers&)> arrange;
    std::string why;
  };
  const Case cases[] = {
      {"no session bus",
       [](SimMediaPlayers& bus) { bus.busAbsence = "no session bus: Connection refused"; },
       "no MPRIS player: no session bus: Connection refused"},
      {"the player refuses",
       [](SimMediaPlayers& bus) {
         // Refusals are keyed by bus name, so only the player started under kBusName refuses.
         bus.refusals[kBusName] = "org.freedesktop.DBus.Error.NotSupported: no control";
       },
       "MPRIS player playera did not take PlayPause: org.freedesktop.DBus.Error.NotSupported: no "
       "control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.mediaPlayers = SimMediaPlayers{};
    sim.mediaPlayers.Start({kBusName, "Player A", "player-a"});
    // arrange runs after Start, so the failure hits a player that is already on the bus.
    c.arrange(sim.mediaPlayers);
    sim.input.keyTargets.clear();
    EXPECT_EQ(Press(0), std::vector<std::string>{"program button 0 (0x02000000): key stroke "
                                                 "000000b3 to PlayerA; " +
                                                 c.why});
    EXPECT_EQ(sim.input.keyTargets, std::vector<WindowId>{playerA});
    EXPECT_TRUE(sim.mediaPlayers.taken.empty());
  }
}

// The bus answers late, so the player or its window can disappear between the press's tick and the
// answer. The outcome is decided again from what remains when the answer arrives.
TEST_F(MediaKeyDispatch, WhatEndsWhileTheBusAnswersIsLookedForAgain) {
  using std::chrono::milliseconds;
  // A slow bus: the list comes within the press's tick, the command's answer after it. The
  // player ends meanwhile: the command finds no one, and the key stroke goes.
  sim.mediaPlayers.answerDelay = milliseconds(30);
  sim.mediaPlayers.Start({kBusName, "Player A", "player-a"});
  sim.windows.Activate(editor);
  sim.windows.Settle();
  // Tick is called directly instead of Press so the test can act between the press's tick and the
  // next one.
  Tick(0x20);
  // Exactly one request is still waiting, namely the command sent to the player that is about to
  // end.
  ASSERT_EQ(sim.mediaPlayers.Pending(), 1u);
  sim.mediaPlayers.End(kBusName);
  IdleTick();
  EXPECT_EQ(log.back(),
            "program button 0 (0x02000000): key stroke 000000b3 to PlayerA; MPRIS "
            "player playera did not take PlayPause: "
            "org.freedesktop.DBus.Error.ServiceUnknown: The name " +
                std::string(kBusName) + " was not provided by any .service files");
  // The fallback stroke still finds player A's window, because only the bus player ended.
  EXPECT_EQ(sim.input.keyTargets, std::vector<WindowId>{playerA});

  // The player's window closes before the bus has answered: no stroke goes anywhere.
  sim.mediaPlayers.answerDelay = milliseconds(80);
  sim.mediaPlayers.busAbsence = "no session bus: gone";
  // The second half reuses the focus set above, so this press is button 1 (code 0x21).
  Tick(0x21);
  ASSERT_EQ(sim.mediaPlayers.Pending(), 1u);
  // Closing the window while the answer is pending leaves the stroke with no target. The line
  // joins both reasons.
  sim.windows.Close(playerA);
  IdleTick();
  EXPECT_EQ(log.back(),
            "program button 1 (0x02000001): no window of class PlayerA; no MPRIS "
            "player: no session bus: gone");
  // keyBatches is never cleared in this test, so the single batch is the first half's stroke. The
  // second press added none.
  EXPECT_EQ(sim.input.keyBatches.size(), 1u);
}

}  // namespace
}  // namespace sv::testing
