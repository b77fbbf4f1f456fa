/*
 * Builds the hidapi-backed bus. hidapi enumerates the interfaces and probes their attributes.
 * Opening a device takes its attributes through a short-lived hidapi handle, then opens the hidraw
 * node itself non-blocking and sizes its reports from the report descriptor in sysfs. The bus is
 * wrapped together with a node watch on /dev, and that wrapper decides when to enumerate again.
 * `hid_init` and `hid_exit` bracket the bus's life.
 */
#include "HidapiBus.h"

#include <fcntl.h>
#include <hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

#include "HidReportDescriptor.h"
#include "HidrawDevice.h"
#include "InotifyWatch.h"
#include "WatchedHidBus.h"

namespace sv {

namespace {

// The kernel's limit for one report descriptor.
constexpr std::size_t kDescriptorLimit = 4096;

// hidapi's wide error text becomes ASCII, with each character at or above 0x80 replaced by '?'; a
// null message reads as "unknown error".
std::string Narrow(const wchar_t* text) {
  if (!text) return "unknown error";
  std::string narrow;
  for (; *text; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
  return narrow;
}

// /dev/hidrawN → the descriptor the kernel exposes for it.
std::optional<InputReportLayout> ReadInputReportLayout(const std::string& path) {
  // A path without a slash is taken whole. Example: "/dev/hidraw3" gives node "hidraw3" and
  // "/sys/class/hidraw/hidraw3/device/report_descriptor".
  auto slash = path.rfind('/');
  std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string descriptorPath = "/sys/class/hidraw/" + node + "/device/report_descriptor";
  int fd = open(descriptorPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> descriptor(kDescriptorLimit);
  std::size_t filled = 0;
  // Reads until end of file, an error, or the 4096-byte limit; EINTR is retried. An error after
  // some bytes keeps those bytes, which the parser may reject as running past the end.
  for (;;) {
    ssize_t got = read(fd, descriptor.data() + filled, descriptor.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled == descriptor.size()) break;
  }
  close(fd);
  // Cut to what was read, so the parser never sees the zero padding as items.
  descriptor.resize(filled);
  return ParseReportDescriptor(descriptor);
}

std::optional<HidAttributes> AttributesOf(hid_device* device) {
  const hid_device_info* info = hid_get_device_info(device);
  // Nothing when hidapi has no information for the handle.
  if (!info) return std::nullopt;
  return HidAttributes{info->vendor_id, info->product_id, info->release_number};
}

// Lets `unique_ptr` close hidapi handles on every return path.
struct DeviceCloser {
  void operator()(hid_device* device) const { hid_close(device); }
};
using DeviceHandle = std::unique_ptr<hid_device, DeviceCloser>;

class HidapiBus final : public HidBus {
 public:
  HidapiBus() { hid_init(); }
  ~HidapiBus() override { hid_exit(); }

  std::vector<std::string> InterfacePaths() override {
    std::vector<std::string> paths;
    // Vendor and product 0 ask hidapi for all devices.
    hid_device_info* all = hid_enumerate(0, 0);
    // hidapi lists an interface once per top-level usage; keep its first place.
    for (const hid_device_info* info = all; info; info = info->next) {
      // A path already taken is skipped, so the list keeps first-seen order.
      if (info->path && std::find(paths.begin(), paths.end(), info->path) == paths.end()) {
        paths.emplace_back(info->path);
      }
    }
    hid_free_enumeration(all);
    return paths;
  }

  Result<HidAttributes> ProbeAttributes(const std::string& path) override {
    // The handle is used only to read attributes and is closed when `probe` leaves scope.
    DeviceHandle probe(hid_open_path(path.c_str()));
    if (!probe) return Error{"open " + path + ": " + Narrow(hid_error(nullptr))};
    auto attributes = AttributesOf(probe.get());
    if (!attributes) return Error{path + ": its attributes cannot be read"};
    return *attributes;
  }

  // hidapi offers no descriptor to wait on: the node is read directly.
  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    std::optional<HidAttributes> attributes;
    {
      DeviceHandle handle(hid_open_path(path.c_str()));
      if (!handle) return Error{"open " + path + ": " + Narrow(hid_error(nullptr))};
      // Attributes may be missing; the device then reports none rather than the open failing. The
      // handle closes at the end of this block, before the node is opened directly.
      attributes = AttributesOf(handle.get());
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return Error{"open " + path + ": " + std::strerror(errno)};
    // A descriptor that cannot be read or parsed gives length 0 and unnumbered reports.
    InputReportLayout layout = ReadInputReportLayout(path).value_or(InputReportLayout{});
    return MakeHidrawDevice(descriptor, layout, attributes);
  }
};

}  // namespace

std::unique_ptr<HidBus> MakeHidapiBus(WatchNotice notice) {
  // The watch comes first, so that no node made while the bus enumerates goes unseen.
  auto watch = MakeDeviceNodeWatch("/dev", "hidraw", notice);
  return MakeWatchedHidBus(std::make_unique<HidapiBus>(), std::move(watch));
}

}  // namespace sv
