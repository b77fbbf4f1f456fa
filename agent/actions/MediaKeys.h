#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MediaPlayers.h"
#include "ProgramTable.h"

namespace sv {

// The command of an action value that is a media key without modifiers: play/pause (0xB3), stop
// (0xB2), next track (0xB0), previous track (0xB1). Nothing for any other value.
std::optional<MediaCommand> MediaCommandOf(std::uint32_t actionValue);

// The names a program's player may go by: its window class, and the file names (without
// directory and extension) of its path and of its map entry's App_File.
std::vector<std::string> PlayerNamesOf(const ProgramEntry& program);

// Whether the player's desktop entry or identity is one of `names`, ignoring case.
bool PlayerMatches(const MediaPlayer& player, const std::vector<std::string>& names);

// The player's name on the bus without the MPRIS prefix ("vlc" for org.mpris.MediaPlayer2.vlc).
std::string ShortPlayerName(const std::string& busName);

// Delivers media key commands to a program's MPRIS player, so that they arrive wherever the focus
// is. `done` runs once, later: with the name of the player that took the command, else with why
// none did (no player matches, no session bus, the player refused or did not answer), for the key
// stroke to go instead. Of several matching players the first in bus name order gets it. Nothing
// runs once the delivery has gone.
class MediaKeyDelivery {
 public:
  explicit MediaKeyDelivery(MediaPlayers& players) : players_(players) {}

  void Deliver(MediaCommand command, std::vector<std::string> programNames,
               std::function<void(Result<std::string> player)> done);

 private:
  MediaPlayers& players_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace sv
