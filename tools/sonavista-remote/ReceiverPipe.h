#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ReceiverEnd.h"
#include "UniqueHandle.h"
#include "VirtualReceiverProtocol.h"

namespace sv::remote {

// The receiver's end as a message-mode named pipe, an instance listening while plugged in. Each
// client's reports go out one at a time: a write ends once the client has read it, so a client
// that has read everything is one with nothing queued or being written.
class ReceiverPipe final : public ReceiverEnd {
 public:
  ReceiverPipe(std::string path, VirtualReceiverHello hello);
  ~ReceiverPipe() override;
  ReceiverPipe(const ReceiverPipe&) = delete;
  ReceiverPipe& operator=(const ReceiverPipe&) = delete;

  // Fails when another receiver serves the pipe already.
  std::string Plug() override;
  // Stops listening, lets the clients read the reports sent before (a client that stops reading
  // is waited for a short while at most), then ends every connection.
  void Unplug() override;
  bool Plugged() const override { return plugged_; }

  void Send(const Report& report) override;
  void SendIdle(const Report& report) override;
  bool HasSettledClient(Clock::time_point settled) const override;

  // Events to wait on: a client connected to the listening instance, a client left or read what
  // was being written to it.
  std::vector<HANDLE> WaitHandles() const;
  // Greets a client that connected, sends on to those that read, drops those that left.
  void Service();

 private:
  struct Client;
  // An instance waiting for its client; false (with the reason) when none can be made.
  bool Listen(bool first, std::string& failure);
  void Accept();
  void DeliverQueued();
  void Queue(Client& client, const Report& report);
  // Writes the next queued report unless one is being written; false when the client has gone.
  bool Pump(Client& client);

  std::wstring path_;
  VirtualReceiverHello hello_;
  bool plugged_ = false;
  UniqueHandle listener_;
  UniqueHandle connected_;
  OVERLAPPED connecting_{};
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace sv::remote
