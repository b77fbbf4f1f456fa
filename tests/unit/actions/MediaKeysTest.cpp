/*
 * Checks how action codes become media commands, which names a mapped program yields for matching
 * media players, how a player is matched against them, how bus names are shortened, and that a
 * MediaKeyDelivery destroyed before the player list arrives neither sends nor calls back.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ActionCode.h"
#include "MediaKeys.h"
#include "SimMediaPlayers.h"

namespace sv {
namespace {

TEST(MediaCommandOf, TakesTheFourMediaKeysOnlyWithoutModifiers) {
  // A command comes only from a code whose three modifier bytes are zero and whose key byte is one
  // of the four; a modifier in any byte, a neighbouring key byte or unparseable text gives
  // nullopt.
  const std::pair<const char*, std::optional<MediaCommand>> cases[] = {
      {"000000b3", MediaCommand::PlayPause},
      {"000000B2", MediaCommand::Stop},
      {"000000b0", MediaCommand::Next},
      {"000000b1", MediaCommand::Previous},
      {"000011b3", std::nullopt},  // Ctrl+Play/Pause is a key stroke of its own
      {"001011b0", std::nullopt},
      {"120000b1", std::nullopt},  // a modifier in the last byte only
      {"000000b4", std::nullopt},  // the mail key, beside them
      {"000000af", std::nullopt},  // volume up
      {"00000020", std::nullopt},
      {"NOT_DEFINED", std::nullopt},
  };
  for (const auto& [code, command] : cases) {
    EXPECT_EQ(MediaCommandOf(ParseActionCode(code)), command) << code;
  }
}

TEST(PlayerNamesOf, GivesTheClassAndTheFileNamesWithoutDirectoryOrExtension) {
  ProgramEntry program;
  program.path = "/opt/players/Strawberry.AppImage";
  program.map.appClass = "strawberry";
  program.map.appFile = "strawberry";
  // The list holds the class, then the path's file name without directory or extension;
  // "Strawberry" differs from the class by case and is kept, while "vlc" equals the class and
  // appears once.
  EXPECT_EQ(PlayerNamesOf(program), (std::vector<std::string>{"strawberry", "Strawberry"}));
  program.path = "/usr/bin/vlc";
  program.map.appClass = "vlc";
  program.map.appFile = "vlc";
  EXPECT_EQ(PlayerNamesOf(program), std::vector<std::string>{"vlc"});
}

TEST(PlayerMatches, ComparesDesktopEntryOrIdentityIgnoringCase) {
  const std::vector<std::string> names{"Io.github.celluloid_player.Celluloid", "celluloid"};
  // Only the identity and the desktop entry count, each compared whole with a name, ignoring case;
  // the bus name alone never matches.
  const std::pair<MediaPlayer, bool> cases[] = {
      {{"org.mpris.MediaPlayer2.io.github.celluloid_player.Celluloid", "Celluloid",
        "io.github.celluloid_player.Celluloid"},
       true},
      {{"org.mpris.MediaPlayer2.celluloid", "CELLULOID", ""}, true},
      {{"org.mpris.MediaPlayer2.celluloid", "Celluloid Player", "celluloid-nightly"}, false},
      // The bus name alone does not count: it is whatever the player chose.
      {{"org.mpris.MediaPlayer2.celluloid", "", ""}, false},
      {{"org.mpris.MediaPlayer2.vlc", "VLC media player", "vlc"}, false},
  };
  for (const auto& [player, matches] : cases) {
    EXPECT_EQ(PlayerMatches(player, names), matches)
        << player.identity << " / " << player.desktopEntry;
  }
  // An empty name does not match a player whose fields are empty.
  EXPECT_FALSE(PlayerMatches({"org.mpris.MediaPlayer2.x", "", ""}, {""}));
}

TEST(ShortPlayerName, LeavesOutTheMprisPrefix) {
  // Only the leading MPRIS prefix goes, an instance suffix stays, and a name without the prefix
  // comes back unchanged.
  EXPECT_EQ(ShortPlayerName("org.mpris.MediaPlayer2.vlc.instance4711"), "vlc.instance4711");
  EXPECT_EQ(ShortPlayerName("org.example.Player"), "org.example.Player");
}

TEST(MediaKeyDelivery, AnswersNothingOnceItHasGone) {
  SimMediaPlayers bus;
  bus.Start({"org.mpris.MediaPlayer2.vlc", "VLC media player", "vlc"});
  int answers = 0;
  {
    MediaKeyDelivery delivery(bus);
    delivery.Deliver(MediaCommand::PlayPause, {"vlc"}, [&](Result<std::string>) { ++answers; });
  }
  bus.Settle();
  // The delivery is destroyed at the end of the inner block, before Settle hands it the player
  // list, so its callback never runs.
  EXPECT_EQ(answers, 0);
  EXPECT_TRUE(bus.taken.empty());  // the list came after the delivery had gone: nothing was sent
}

}  // namespace
}  // namespace sv
