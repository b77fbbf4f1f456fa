#pragma once

#include <chrono>
#include <string>

#include "RemoteScript.h"

namespace sv::remote {

// The receiver's end of the channel the agent reads (a socket on Linux, a named pipe on
// Windows): serving while plugged in, a hello for every client, each report to every client.
class ReceiverEnd {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~ReceiverEnd() = default;

  // Starts serving. Empty text on success, else the reason.
  virtual std::string Plug() = 0;
  // Ends every connection and stops serving.
  virtual void Unplug() = 0;
  virtual bool Plugged() const = 0;

  // Sends a report to every client; one that cannot take it now loses it.
  virtual void Send(const Report& report) = 0;
  // Sends an idle report to each client that has read everything sent before, so that idle
  // reports never queue up behind each other.
  virtual void SendIdle(const Report& report) = 0;

  // Whether a client has kept its connection since at least `settled` ago.
  virtual bool HasSettledClient(Clock::time_point settled) const = 0;
};

}  // namespace sv::remote
