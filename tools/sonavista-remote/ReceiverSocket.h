#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "RemoteScript.h"
#include "VirtualReceiverProtocol.h"

namespace sv::remote {

// The receiver's end of the socket: listening while plugged in, a hello for every client, each
// report to every client.
class ReceiverSocket {
 public:
  using Clock = std::chrono::steady_clock;

  ReceiverSocket(std::string path, VirtualReceiverHello hello);
  ~ReceiverSocket();
  ReceiverSocket(const ReceiverSocket&) = delete;
  ReceiverSocket& operator=(const ReceiverSocket&) = delete;

  // Binds and listens; a stale socket file left by a dead receiver is replaced. Empty text on
  // success, else the reason.
  std::string Plug();
  // Closes every connection and the listening socket, and removes the socket file.
  void Unplug();
  bool Plugged() const { return listener_ >= 0; }

  // Descriptors to wait on for reading: the listener and the clients.
  std::vector<int> Descriptors() const;
  // Accepts new clients and drops those that closed; call when a descriptor is readable.
  void Service();

  // Sends a report to every client; one that cannot take it now loses it.
  void Send(const Report& report);
  // Sends an idle report to each client that has read everything sent before, so that idle
  // reports never queue up behind each other.
  void SendIdle(const Report& report);

  // Whether a client has kept its connection since at least `settled` ago.
  bool HasSettledClient(Clock::time_point settled) const;

 private:
  struct Client {
    int fd;
    Clock::time_point since;
  };
  void Drop(std::size_t index);
  bool SendTo(const Client& client, const Report& report);

  std::string path_;
  VirtualReceiverHello hello_;
  int listener_ = -1;
  std::vector<Client> clients_;
};

}  // namespace sv::remote
