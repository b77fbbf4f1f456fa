#pragma once

#include <memory>

#include "HidBus.h"

namespace sv {

// The machine's HID interfaces through the setup API (the HID device interface class), read with
// overlapped ReadFile waited on through the message loop. The interface list and the probes are
// kept until the system announces that a HID interface arrived or left (a device notification
// to a hidden window of the thread that made the bus); where it cannot announce that, every look
// asks the system again.
std::unique_ptr<HidBus> MakeWin32HidBus();

}  // namespace sv
