#pragma once

#include <memory>
#include <string>

#include "HidBus.h"
#include "InotifyWatch.h"

namespace sv {

// A bus holding at most one interface: the virtual receiver serving the Unix-domain socket at
// `socketPath` (see VirtualReceiverProtocol.h). The interface is present while a socket exists
// at the path, which is looked at again only after the socket's directory said that an entry of
// that name changed (`notice` as for the watch); probing and opening connect and read the hello, so
// a receiver that refuses the connection or sends no hello is skipped. A read takes exactly one
// packet: one of another length than the hello's (an empty one too) is Malformed, and a closed
// connection makes it fail. Descriptors are close-on-exec.
std::unique_ptr<HidBus> MakeVirtualReceiverBus(std::string socketPath,
                                               WatchNotice notice = WatchNotice::kReadEachAsk);

}  // namespace sv
