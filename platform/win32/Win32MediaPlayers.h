#pragma once

#include <deque>

#include "HiddenWindow.h"
#include "MediaPlayers.h"

namespace sv {

// Windows has no bus of media players: there are none to list, and a command goes nowhere, so
// that the media key goes to the player as a key stroke, which Windows' players take. The
// answers come from the message loop, as the interface promises.
class Win32MediaPlayers final : public MediaPlayers {
 public:
  Win32MediaPlayers();
  void ListPlayers(std::function<void(Result<std::vector<MediaPlayer>>)> answered) override;
  void Send(const std::string& busName, MediaCommand command,
            std::function<void(Result<void>)> answered) override;

 private:
  void Later(std::function<void()> answer);

  std::deque<std::function<void()>> answers_;
  HiddenWindow window_;
};

}  // namespace sv
