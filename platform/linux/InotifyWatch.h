#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Files.h"

namespace sv {

// How often a watch that the system refused, or whose directory went away, says "changed".
inline constexpr std::chrono::seconds kWatchFallbackPoll{1};

// Reads the clock the fallback's looks are timed on (a test's own in tests).
using WatchClock = std::function<std::chrono::steady_clock::time_point()>;

// How a watch learns of changes. kReadEachAsk: each ask costs one read that does not wait.
// kEventLoop: the Qt event loop watches the inotify descriptor, and an ask reads only after the
// loop has seen something come, so asking costs nothing while nothing changes; a change is seen
// by the first ask after the loop has run (as it does between a timer's ticks). Without a Qt
// application a watch reads on each ask.
enum class WatchNotice { kReadEachAsk, kEventLoop };

// An inotify watch on `directory`: writes, replacing renames, new and removed entries, changed
// attributes; for an entry that is a symbolic link, the same in the directory of the file it
// names (looked for again after each change seen). Falls back to saying "changed" every
// kWatchFallbackPoll when inotify cannot be set up, when its queue overflowed (once) or when the
// directory itself is removed or moved.
std::unique_ptr<DirectoryWatch> MakeInotifyWatch(const std::string& directory,
                                                 WatchNotice notice = WatchNotice::kReadEachAsk);

// A watch on the nodes (devices, sockets) in `directory` whose names begin with `namePrefix`:
// created, removed, renamed, or their owner or mode changed. Writes to nodes do not count. Falls
// back as MakeInotifyWatch does.
std::unique_ptr<DirectoryWatch> MakeDeviceNodeWatch(
    const std::string& directory, const std::string& namePrefix,
    WatchNotice notice = WatchNotice::kReadEachAsk,
    WatchClock now = std::chrono::steady_clock::now);

}  // namespace sv
