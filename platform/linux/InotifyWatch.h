#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Files.h"

namespace sv {

// How often a watch that the system refused, or whose directory went away, says "changed".
inline constexpr std::chrono::seconds kWatchFallbackPoll{1};

// An inotify watch on `directory`: writes, replacing renames, new and removed entries, changed
// attributes. Asking costs one read that does not wait. Falls back to saying "changed" every
// kWatchFallbackPoll when inotify cannot be set up, when its queue overflowed (once) or when the
// directory itself is removed or moved.
std::unique_ptr<DirectoryWatch> MakeInotifyWatch(const std::string& directory);

// A watch on the device nodes in `directory` whose names begin with `namePrefix`: created,
// removed, renamed, or their owner or mode changed. Writes to nodes do not count. Falls back as
// MakeInotifyWatch does.
std::unique_ptr<DirectoryWatch> MakeDeviceNodeWatch(const std::string& directory,
                                                    const std::string& namePrefix);

}  // namespace sv
