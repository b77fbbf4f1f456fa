#include "Win32HidBus.h"

#include <windows.h>
// clang-format off: the setup API and the HID headers need windows.h first.
#include <dbt.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}
// clang-format on

#include <map>
#include <optional>

#include "HiddenWindow.h"
#include "OverlappedRead.h"
#include "SystemError.h"
#include "UniqueHandle.h"
#include "WideText.h"

namespace sv {

namespace {

GUID HidClass() {
  GUID guid;
  HidD_GetHidGuid(&guid);
  return guid;
}

// Opens for reading where the system lets this user, else with no access at all, which still
// answers the attribute queries (keyboards and mice are held by the system).
Result<UniqueHandle> OpenInterface(const std::string& path, bool forReading) {
  const std::wstring widePath = WideFromUtf8(path);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  UniqueHandle device(CreateFileW(widePath.c_str(), forReading ? GENERIC_READ | GENERIC_WRITE : 0,
                                  share, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  if (!device.valid() && forReading) {
    device = UniqueHandle(CreateFileW(widePath.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr));
  }
  if (!device.valid()) return LastError("cannot open", path);
  return device;
}

Result<HidAttributes> ReadAttributes(HANDLE device, const std::string& path) {
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  if (!HidD_GetAttributes(device, &attributes))
    return LastError("cannot read the attributes of", path);
  return HidAttributes{attributes.VendorID, attributes.ProductID, attributes.VersionNumber};
}

Result<std::size_t> ReadInputReportLength(HANDLE device, const std::string& path) {
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (!HidD_GetPreparsedData(device, &preparsed)) {
    return LastError("cannot read the report descriptor of", path);
  }
  HIDP_CAPS caps{};
  const NTSTATUS status = HidP_GetCaps(preparsed, &caps);
  HidD_FreePreparsedData(preparsed);
  if (status != HIDP_STATUS_SUCCESS) return Error{path + ": its report descriptor cannot be read"};
  return static_cast<std::size_t>(caps.InputReportByteLength);
}

class Win32HidDevice final : public HidDevice {
 public:
  Win32HidDevice(UniqueHandle device, HidAttributes attributes, std::size_t reportLength)
      : device_(std::move(device)),
        attributes_(attributes),
        reportLength_(reportLength),
        read_(device_.get(), reportLength,
              [](std::span<const std::uint8_t>, DWORD) { return HidReadOutcome::Report; }) {}

  std::size_t InputReportLength() const override { return reportLength_; }
  std::optional<HidAttributes> Attributes() const override { return attributes_; }

  void BeginRead(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::function<void(HidReadOutcome)> done) override {
    read_.Begin(report, timeout, std::move(done));
  }

 private:
  UniqueHandle device_;
  HidAttributes attributes_;
  std::size_t reportLength_;
  OverlappedRead read_;
};

// Arrivals and removals of HID interfaces, told to a hidden window of this thread.
class HidArrivals {
 public:
  HidArrivals()
      : window_([this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
          if (message != WM_DEVICECHANGE) return std::nullopt;
          if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) changed_ = true;
          return TRUE;
        }) {
    if (window_.handle() == nullptr) return;
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = HidClass();
    notification_ =
        RegisterDeviceNotificationW(window_.handle(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  }
  ~HidArrivals() {
    if (notification_ != nullptr) UnregisterDeviceNotification(notification_);
  }
  HidArrivals(const HidArrivals&) = delete;
  HidArrivals& operator=(const HidArrivals&) = delete;

  bool Announced() const { return notification_ != nullptr; }
  // True once after an interface arrived or left.
  bool TakeChange() { return std::exchange(changed_, false); }

 private:
  bool changed_ = false;
  HiddenWindow window_;
  HDEVNOTIFY notification_ = nullptr;
};

std::vector<std::string> ListInterfaces() {
  std::vector<std::string> paths;
  const GUID hidClass = HidClass();
  HDEVINFO set =
      SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return paths;
  SP_DEVICE_INTERFACE_DATA interface {};
  interface.cbSize = sizeof interface;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, &interface);
       ++index) {
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(set, &interface, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    std::vector<std::uint8_t> storage(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (SetupDiGetDeviceInterfaceDetailW(set, &interface, detail, size, nullptr, nullptr)) {
      paths.push_back(Utf8FromWide(detail->DevicePath));
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return paths;
}

class Win32HidBus final : public HidBus {
 public:
  std::vector<std::string> InterfacePaths() override {
    if (!arrivals_.Announced()) return ListInterfaces();
    if (arrivals_.TakeChange() || !paths_) {
      paths_ = ListInterfaces();
      probes_.clear();
    }
    return *paths_;
  }

  Result<HidAttributes> ProbeAttributes(const std::string& path) override {
    if (arrivals_.Announced()) {
      if (auto kept = probes_.find(path); kept != probes_.end()) return kept->second;
    }
    Result<HidAttributes> attributes = Probe(path);
    if (arrivals_.Announced()) probes_.insert_or_assign(path, attributes);
    return attributes;
  }

  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    auto device = OpenInterface(path, true);
    if (!device) return device.error();
    auto attributes = ReadAttributes(device->get(), path);
    if (!attributes) return attributes.error();
    auto length = ReadInputReportLength(device->get(), path);
    if (!length) return length.error();
    return std::unique_ptr<HidDevice>(
        std::make_unique<Win32HidDevice>(std::move(*device), *attributes, *length));
  }

  bool ChangesWakeTheLoop() const override { return arrivals_.Announced(); }

 private:
  static Result<HidAttributes> Probe(const std::string& path) {
    auto device = OpenInterface(path, false);
    if (!device) return device.error();
    return ReadAttributes(device->get(), path);
  }

  HidArrivals arrivals_;
  std::optional<std::vector<std::string>> paths_;
  std::map<std::string, Result<HidAttributes>> probes_;
};

}  // namespace

std::unique_ptr<HidBus> MakeWin32HidBus() { return std::make_unique<Win32HidBus>(); }

}  // namespace sv
