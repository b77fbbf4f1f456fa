#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "HidBus.h"

namespace sv {

// The pipe path for a virtual receiver named on the command line: a bare name ("sonavista")
// becomes \\.\pipe\sonavista, a path that names a pipe already stays as it is.
std::string VirtualReceiverPipePath(std::string_view name);

// A bus holding at most one interface: the virtual receiver serving the message-mode named pipe
// at `pipePath` (see VirtualReceiverProtocol.h). The interface is present while the pipe exists;
// probing and opening connect and read the hello, so a receiver that sends no hello is skipped.
// A read takes exactly one message: one of another length than the hello's (an empty one too,
// or one longer than any report) is Malformed, and a closed pipe makes it fail.
std::unique_ptr<HidBus> MakeVirtualReceiverPipeBus(std::string pipePath);

}  // namespace sv
