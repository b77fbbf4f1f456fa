#pragma once

#include <memory>

#include "HidBus.h"
#include "InotifyWatch.h"

namespace sv {

// The HID interfaces that hidapi finds on hidraw, in its enumeration order. A device's input
// report length and whether it numbers its reports come from its report descriptor in sysfs;
// reads from a device that numbers no reports get a 0 in byte 0, so that byte 1 is always the
// first data byte. Reads go straight to the hidraw node (see HidrawDevice.h), which hidapi offers
// no descriptor of. Attributes come from hidapi's device information (the USB release number).
// The list and the probes are taken again only after hidraw nodes in /dev changed (a node made,
// removed, or given its owner and mode by udev), or once a second when /dev cannot be watched.
std::unique_ptr<HidBus> MakeHidapiBus(WatchNotice notice = WatchNotice::kReadEachAsk);

}  // namespace sv
