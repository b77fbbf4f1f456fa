#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "ReceiverEnd.h"
#include "VirtualReceiverProtocol.h"

namespace sv::remote {

// What woke a wait.
struct Wakeup {
  bool input = false;   // standard input has something to read, or has ended
  std::string failure;  // the wait itself failed: why
};

// The remote's contact with the system: the receiver's end, standard input, and the stop
// requests (SIGTERM, SIGINT, SIGHUP; on Windows Ctrl+C, Ctrl+Break and the console closing),
// which set stopSignal and end a wait.
class RemoteIo {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~RemoteIo() = default;

  virtual ReceiverEnd& Receiver() = 0;
  // Where the receiver serves, as the agent is told it.
  virtual std::string Address() const = 0;

  virtual bool InputIsTerminal() = 0;
  // Single key presses without echo, the arrow keys as escape sequences, until the end.
  virtual void MakeInputRaw() = 0;

  // Waits until `deadline`, a stop request, or (when `watchInput`) input, serving the receiver's
  // clients meanwhile (new connections, clients that left).
  virtual Wakeup WaitUntil(Clock::time_point deadline, bool watchInput) = 0;

  // Reads what standard input has: the count, 0 at its end, -1 when nothing can be read now.
  virtual long ReadInput(char* buffer, std::size_t size) = 0;
};

// The receiver at `address` (a socket path on Linux, a pipe name or path on Windows); catches
// the stop requests from now on.
std::unique_ptr<RemoteIo> MakeRemoteIo(const std::string& address, VirtualReceiverHello hello);

}  // namespace sv::remote
