#include "InotifyWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "DescriptorWatch.h"

namespace sv {

namespace {

constexpr std::uint32_t kEntryEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// udev sets a node's owner and mode after creating it: the attribute change is what makes it
// usable.
constexpr std::uint32_t kNodeEvents =
    IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kWatchLost = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

class InotifyWatch final : public DirectoryWatch {
 public:
  // Only events on entries whose names begin with `namePrefix` count.
  InotifyWatch(const std::string& directory, std::uint32_t events, std::string namePrefix,
               WatchNotice notice, WatchClock now)
      : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        namePrefix_(std::move(namePrefix)),
        now_(std::move(now)) {
    if (descriptor_ >= 0 &&
        inotify_add_watch(descriptor_, directory.c_str(), events | IN_ONLYDIR) < 0) {
      CloseDescriptor();
    }
    if (descriptor_ >= 0 && notice == WatchNotice::kEventLoop) {
      // Disabled once it has seen something, so that a waiting event does not keep the loop
      // busy until the next ask reads it.
      loopWatch_ = std::make_unique<DescriptorWatch>(descriptor_, [this] {
        eventsWaiting_ = true;
        loopWatch_->SetEnabled(false);
      });
      if (!loopWatch_->Active()) loopWatch_.reset();
    }
  }
  ~InotifyWatch() override { CloseDescriptor(); }
  InotifyWatch(const InotifyWatch&) = delete;
  InotifyWatch& operator=(const InotifyWatch&) = delete;

  bool ChangedSinceLastAsked() override {
    if (descriptor_ < 0) return FallbackLook();
    if (loopWatch_ && !std::exchange(eventsWaiting_, false)) return false;
    bool changed = false;
    while (descriptor_ >= 0) {
      ssize_t got = read(descriptor_, buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (got <= 0) {
        // A watch that cannot be read is deaf: look instead, starting now.
        CloseDescriptor();
        return true;
      }
      for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
        inotify_event event;
        std::memcpy(&event, buffer_.data() + at, sizeof event);
        if (event.mask & kWatchLost) CloseDescriptor();
        const std::string_view name(
            buffer_.data() + at + sizeof event,
            event.len ? strnlen(buffer_.data() + at + sizeof event, event.len) : 0);
        if (event.mask & (kWatchLost | IN_Q_OVERFLOW) || name.starts_with(namePrefix_)) {
          changed = true;
        }
        at += sizeof event + event.len;
      }
    }
    if (loopWatch_) loopWatch_->SetEnabled(true);
    return changed;
  }

  bool ChangesWakeTheLoop() const override { return loopWatch_ && !eventsWaiting_; }

 private:
  bool FallbackLook() {
    const auto now = now_();
    if (now - lastLook_ < kWatchFallbackPoll) return false;
    lastLook_ = now;
    return true;
  }

  void CloseDescriptor() {
    loopWatch_.reset();
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
  }

  int descriptor_;
  std::string namePrefix_;
  WatchClock now_;
  std::chrono::steady_clock::time_point lastLook_{};
  std::unique_ptr<DescriptorWatch> loopWatch_;
  bool eventsWaiting_ = false;
  // Room for many events with names; an overflow is itself an event (IN_Q_OVERFLOW).
  alignas(inotify_event) std::array<char, 4096> buffer_{};
};

}  // namespace

std::unique_ptr<DirectoryWatch> MakeInotifyWatch(const std::string& directory, WatchNotice notice) {
  return std::make_unique<InotifyWatch>(directory, kEntryEvents, "", notice,
                                        std::chrono::steady_clock::now);
}

std::unique_ptr<DirectoryWatch> MakeDeviceNodeWatch(const std::string& directory,
                                                    const std::string& namePrefix,
                                                    WatchNotice notice, WatchClock now) {
  return std::make_unique<InotifyWatch>(directory, kNodeEvents, namePrefix, notice, std::move(now));
}

}  // namespace sv
