#pragma once

#include <memory>
#include <optional>

#include "HidBus.h"
#include "HidReportDescriptor.h"

namespace sv {

// An opened hidraw node, read straight from its descriptor (`descriptor` is owned: opened
// non-blocking). Each read() gives one whole report; without numbered reports the kernel gives
// the data alone, so byte 0 stays 0 and the data begins at byte 1. A report longer than the
// caller's buffer is cut, a shorter one leaves the rest 0. An end of the node or an error other
// than "nothing yet" (ENODEV or EIO when it is unplugged) fails the read.
std::unique_ptr<HidDevice> MakeHidrawDevice(int descriptor, InputReportLayout layout,
                                            std::optional<HidAttributes> attributes);

}  // namespace sv
