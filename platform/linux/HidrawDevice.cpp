/*
 * Implements one device per opened hidraw descriptor. `BeginRead` hands the wait to an
 * `EventLoopRead`, which calls `TakeReport` whenever a non-blocking read is due. `TakeReport`
 * reads into a buffer of the kernel's report limit, then copies into the caller's span at offset 1
 * when reports are unnumbered. The descriptor is closed in the destructor.
 */
#include "HidrawDevice.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "EventLoopRead.h"

namespace sv {

namespace {

// The kernel's limit for one report.
constexpr std::size_t kReportLimit = 16384;

class HidrawDevice final : public HidDevice {
 public:
  // The reader's held length is capped at 16384, so an absurd parsed length (up to 2^37 + 1)
  // allocates no more than the kernel's limit. The lambda uses `buffer_` and `layout_`, which are
  // declared before `read_` and so are built first.
  HidrawDevice(int descriptor, InputReportLayout layout, std::optional<HidAttributes> attributes)
      : descriptor_(descriptor),
        layout_(layout),
        attributes_(attributes),
        read_(descriptor, std::min(layout.inputReportLength, kReportLimit),
              [this](std::span<std::uint8_t> into) { return TakeReport(into); }) {}
  ~HidrawDevice() override { close(descriptor_); }
  HidrawDevice(const HidrawDevice&) = delete;
  HidrawDevice& operator=(const HidrawDevice&) = delete;

  std::size_t InputReportLength() const override { return layout_.inputReportLength; }
  std::optional<HidAttributes> Attributes() const override { return attributes_; }

  void BeginRead(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::function<void(HidReadOutcome)> done) override {
    read_.Begin(report, timeout, std::move(done));
  }

 private:
  HidReadOutcome TakeReport(std::span<std::uint8_t> into) {
    ssize_t got;
    do {
      // Reading into the full-size buffer takes a whole report; the copy below then cuts it to fit
      // the caller's span.
      got = read(descriptor_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      // "Nothing yet" maps to TimedOut, which makes `EventLoopRead` wait for the notifier or the
      // timer.
      return errno == EAGAIN || errno == EWOULDBLOCK ? HidReadOutcome::TimedOut
                                                     : HidReadOutcome::Failed;
    }
    if (got == 0) return HidReadOutcome::Failed;
    // Example, unnumbered: a 64-byte read into a 65-byte span fills bytes 1 to 64. Numbered: 65
    // bytes fill bytes 0 to 64.
    const std::size_t offset = layout_.numberedReports ? 0 : 1;
    // A span no longer than the offset gets no bytes but still counts as a Report.
    if (into.size() > offset) {
      std::copy_n(buffer_.begin(), std::min(static_cast<std::size_t>(got), into.size() - offset),
                  into.begin() + offset);
    }
    return HidReadOutcome::Report;
  }

  int descriptor_;
  InputReportLayout layout_;
  std::optional<HidAttributes> attributes_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kReportLimit);
  // Declared last: built after the members that `TakeReport` reads, and destroyed before them.
  EventLoopRead read_;
};

}  // namespace

std::unique_ptr<HidDevice> MakeHidrawDevice(int descriptor, InputReportLayout layout,
                                            std::optional<HidAttributes> attributes) {
  return std::make_unique<HidrawDevice>(descriptor, layout, attributes);
}

}  // namespace sv
