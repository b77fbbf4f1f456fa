#include "HidapiBus.h"

#include <fcntl.h>
#include <hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <vector>

#include "EventLoopRead.h"
#include "HidReportDescriptor.h"

namespace sv {

namespace {

// The kernel's limits for one report and one report descriptor.
constexpr std::size_t kReportLimit = 16384;
constexpr std::size_t kDescriptorLimit = 4096;

std::string Narrow(const wchar_t* text) {
  if (!text) return "unknown error";
  std::string narrow;
  for (; *text; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
  return narrow;
}

// /dev/hidrawN → the descriptor the kernel exposes for it.
std::optional<InputReportLayout> ReadInputReportLayout(const std::string& path) {
  auto slash = path.rfind('/');
  std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string descriptorPath = "/sys/class/hidraw/" + node + "/device/report_descriptor";
  int fd = open(descriptorPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> descriptor(kDescriptorLimit);
  std::size_t filled = 0;
  for (;;) {
    ssize_t got = read(fd, descriptor.data() + filled, descriptor.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled == descriptor.size()) break;
  }
  close(fd);
  descriptor.resize(filled);
  return ParseReportDescriptor(descriptor);
}

std::optional<HidAttributes> AttributesOf(hid_device* device) {
  const hid_device_info* info = hid_get_device_info(device);
  if (!info) return std::nullopt;
  return HidAttributes{info->vendor_id, info->product_id, info->release_number};
}

struct DeviceCloser {
  void operator()(hid_device* device) const { hid_close(device); }
};
using DeviceHandle = std::unique_ptr<hid_device, DeviceCloser>;

class HidapiDevice final : public HidDevice {
 public:
  // hidapi hands out no descriptor to wait on, so a read polls it without waiting.
  HidapiDevice(DeviceHandle handle, InputReportLayout layout)
      : handle_(std::move(handle)),
        layout_(layout),
        attributes_(AttributesOf(handle_.get())),
        read_(-1, [this] { return TakeReport(); }) {}

  std::size_t InputReportLength() const override { return layout_.inputReportLength; }
  std::optional<HidAttributes> Attributes() const override { return attributes_; }

  void BeginRead(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::function<void(HidReadOutcome)> done) override {
    report_ = report;
    read_.Begin(timeout, std::move(done));
  }

 private:
  HidReadOutcome TakeReport() {
    int got = hid_read_timeout(handle_.get(), buffer_.data(), buffer_.size(), 0);
    if (got < 0) return HidReadOutcome::Failed;
    if (got == 0) return HidReadOutcome::TimedOut;
    // Without numbered reports hidraw gives the data alone; byte 0 stays the caller's 0.
    const std::size_t offset = layout_.numberedReports ? 0 : 1;
    if (report_.size() > offset) {
      std::copy_n(buffer_.begin(), std::min(static_cast<std::size_t>(got), report_.size() - offset),
                  report_.begin() + offset);
    }
    return HidReadOutcome::Report;
  }

  DeviceHandle handle_;
  InputReportLayout layout_;
  std::optional<HidAttributes> attributes_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kReportLimit);
  std::span<std::uint8_t> report_;
  EventLoopRead read_;
};

class HidapiBus final : public HidBus {
 public:
  HidapiBus() { hid_init(); }
  ~HidapiBus() override { hid_exit(); }

  std::vector<std::string> InterfacePaths() override {
    std::vector<std::string> paths;
    hid_device_info* all = hid_enumerate(0, 0);
    // hidapi lists an interface once per top-level usage; keep its first place.
    for (const hid_device_info* info = all; info; info = info->next) {
      if (info->path && std::find(paths.begin(), paths.end(), info->path) == paths.end()) {
        paths.emplace_back(info->path);
      }
    }
    hid_free_enumeration(all);
    return paths;
  }

  Result<HidAttributes> ProbeAttributes(const std::string& path) override {
    DeviceHandle probe(hid_open_path(path.c_str()));
    if (!probe) return Error{"open " + path + ": " + Narrow(hid_error(nullptr))};
    auto attributes = AttributesOf(probe.get());
    if (!attributes) return Error{path + ": its attributes cannot be read"};
    return *attributes;
  }

  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    DeviceHandle handle(hid_open_path(path.c_str()));
    if (!handle) return Error{"open " + path + ": " + Narrow(hid_error(nullptr))};
    InputReportLayout layout = ReadInputReportLayout(path).value_or(InputReportLayout{});
    return std::unique_ptr<HidDevice>(std::make_unique<HidapiDevice>(std::move(handle), layout));
  }
};

}  // namespace

std::unique_ptr<HidBus> MakeHidapiBus() { return std::make_unique<HidapiBus>(); }

}  // namespace sv
