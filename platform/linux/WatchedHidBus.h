#pragma once

#include <memory>

#include "Files.h"
#include "HidBus.h"

namespace sv {

// `bus` with its interface list and probes kept until `watch` sees its nodes change, so that
// looking for a device that is not there costs one look at the watch. Opening always goes to
// `bus`.
std::unique_ptr<HidBus> MakeWatchedHidBus(std::unique_ptr<HidBus> bus,
                                          std::unique_ptr<DirectoryWatch> watch);

}  // namespace sv
