#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ReceiverEnd.h"
#include "VirtualReceiverProtocol.h"

namespace sv::remote {

// The receiver's end as a Unix-domain socket (SOCK_SEQPACKET), listening while plugged in.
class ReceiverSocket final : public ReceiverEnd {
 public:
  ReceiverSocket(std::string path, VirtualReceiverHello hello);
  ~ReceiverSocket() override;
  ReceiverSocket(const ReceiverSocket&) = delete;
  ReceiverSocket& operator=(const ReceiverSocket&) = delete;

  // Binds and listens; a stale socket file left by a dead receiver is replaced.
  std::string Plug() override;
  // Closes every connection and the listening socket, and removes the socket file.
  void Unplug() override;
  bool Plugged() const override { return listener_ >= 0; }

  // Descriptors to wait on for reading: the listener and the clients.
  std::vector<int> Descriptors() const;
  // Accepts new clients and drops those that closed; call when a descriptor is readable.
  void Service();

  void Send(const Report& report) override;
  void SendIdle(const Report& report) override;
  bool HasSettledClient(Clock::time_point settled) const override;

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
