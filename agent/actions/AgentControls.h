#pragma once

#include <string_view>

namespace sv {

// The agent's timer and receiver link, as the actions that start programs or shut down need
// them: starting a program closes the link and stops the timer around the start.
class AgentControls {
 public:
  virtual ~AgentControls() = default;

  virtual void StartTimer() = 0;
  virtual void StopTimer() = 0;
  virtual bool ConnectReceiver() = 0;
  // Disconnects for the time of `activity` ("while starting /usr/bin/vlc"); the next connect
  // resumes the link.
  virtual void PauseReceiver(std::string_view activity) = 0;
};

}  // namespace sv
