#include "InotifyWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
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

enum class FollowLinks { kNo, kYes };

// The directories, other than `directory` itself, that hold the files its symbolic links name.
std::set<std::string> DirectoriesLinkedFrom(const std::string& directory) {
  namespace fs = std::filesystem;
  std::set<std::string> linked;
  std::error_code failed;
  for (fs::directory_iterator it(directory, failed), end; !failed && it != end;
       it.increment(failed)) {
    std::error_code unresolved;
    if (!it->is_symlink(unresolved)) continue;
    const fs::path target = fs::canonical(it->path(), unresolved);
    if (unresolved) continue;  // dangling: nothing there to watch yet
    const fs::path parent = target.parent_path();
    if (parent != fs::canonical(directory, unresolved)) linked.insert(parent.string());
  }
  return linked;
}

class InotifyWatch final : public DirectoryWatch {
 public:
  // Only events on entries whose names begin with `namePrefix` count.
  InotifyWatch(const std::string& directory, std::uint32_t events, std::string namePrefix,
               FollowLinks followLinks, WatchNotice notice, WatchClock now)
      : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        directory_(directory),
        events_(events),
        namePrefix_(std::move(namePrefix)),
        followLinks_(followLinks),
        now_(std::move(now)) {
    if (descriptor_ >= 0 &&
        inotify_add_watch(descriptor_, directory.c_str(), events | IN_ONLYDIR) < 0) {
      CloseDescriptor();
    }
    if (followLinks == FollowLinks::kYes) WatchWhereLinksLead();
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
    // An entry may have become a link since.
    if (changed && followLinks_ == FollowLinks::kYes) WatchWhereLinksLead();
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

  // A file reached through a link changes where the link leads: that directory is watched too
  // (watching one twice changes nothing). Where it cannot be, changes there go unseen, as they
  // would without the link.
  void WatchWhereLinksLead() {
    if (descriptor_ < 0) return;
    for (const std::string& linked : DirectoriesLinkedFrom(directory_)) {
      inotify_add_watch(descriptor_, linked.c_str(), events_ | IN_ONLYDIR);
    }
  }

  void CloseDescriptor() {
    loopWatch_.reset();
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
  }

  int descriptor_;
  std::string directory_;
  std::uint32_t events_;
  std::string namePrefix_;
  FollowLinks followLinks_;
  WatchClock now_;
  std::chrono::steady_clock::time_point lastLook_{};
  std::unique_ptr<DescriptorWatch> loopWatch_;
  bool eventsWaiting_ = false;
  // Room for many events with names; an overflow is itself an event (IN_Q_OVERFLOW).
  alignas(inotify_event) std::array<char, 4096> buffer_{};
};

}  // namespace

std::unique_ptr<DirectoryWatch> MakeInotifyWatch(const std::string& directory, WatchNotice notice) {
  return std::make_unique<InotifyWatch>(directory, kEntryEvents, "", FollowLinks::kYes, notice,
                                        std::chrono::steady_clock::now);
}

std::unique_ptr<DirectoryWatch> MakeDeviceNodeWatch(const std::string& directory,
                                                    const std::string& namePrefix,
                                                    WatchNotice notice, WatchClock now) {
  return std::make_unique<InotifyWatch>(directory, kNodeEvents, namePrefix, FollowLinks::kNo,
                                        notice, std::move(now));
}

}  // namespace sv
