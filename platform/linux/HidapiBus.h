#pragma once

#include <memory>

#include "HidBus.h"

namespace sv {

// The HID interfaces that hidapi finds on hidraw, in its enumeration order. A device's input
// report length and whether it numbers its reports come from its report descriptor in sysfs;
// reads from a device that numbers no reports get a 0 in byte 0, so that byte 1 is always the
// first data byte. hidapi offers no descriptor to wait on, so a read asks it every
// EventLoopRead::kPollInterval without blocking until a report comes. Attributes come from hidapi's
// device information (the USB release number).
std::unique_ptr<HidBus> MakeHidapiBus();

}  // namespace sv
