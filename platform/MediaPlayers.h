#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Result.h"

namespace sv {

// What a remote's media keys ask of a player, as the MPRIS player interface names its methods.
enum class MediaCommand { PlayPause, Stop, Next, Previous };

constexpr std::string_view MediaCommandName(MediaCommand command) {
  switch (command) {
    case MediaCommand::PlayPause:
      return "PlayPause";
    case MediaCommand::Stop:
      return "Stop";
    case MediaCommand::Next:
      return "Next";
    case MediaCommand::Previous:
      return "Previous";
  }
  return "";
}

// A media player that takes commands over the desktop's session bus (MPRIS).
struct MediaPlayer {
  std::string busName;       // "org.mpris.MediaPlayer2.vlc"
  std::string identity;      // "VLC media player"
  std::string desktopEntry;  // "vlc"; empty when the player names none

  friend bool operator==(const MediaPlayer&, const MediaPlayer&) = default;
};

// The MPRIS players of the session bus. Both calls return at once; `answered` runs later, once,
// on the user-interface thread, when the bus and the players have answered: players answer within
// milliseconds, and every call gives up after a short bounded time-out. A session bus that is
// absent, or has gone, fails the call with the reason; the next call tries to reach it again.
class MediaPlayers {
 public:
  virtual ~MediaPlayers() = default;

  // The players on the bus now, in bus name order, each with its identity and desktop entry. A
  // player that does not describe itself in time is left out.
  virtual void ListPlayers(std::function<void(Result<std::vector<MediaPlayer>>)> answered) = 0;

  // Sends the command to the player with this bus name; the answer says whether the player took
  // it, or why not (gone, refused, no answer in time).
  virtual void Send(const std::string& busName, MediaCommand command,
                    std::function<void(Result<void>)> answered) = 0;
};

}  // namespace sv
