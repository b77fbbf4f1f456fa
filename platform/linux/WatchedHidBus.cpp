#include "WatchedHidBus.h"

#include <map>
#include <optional>

namespace sv {

namespace {

class WatchedHidBus final : public HidBus {
 public:
  WatchedHidBus(std::unique_ptr<HidBus> bus, std::unique_ptr<DirectoryWatch> watch)
      : bus_(std::move(bus)), watch_(std::move(watch)) {}

  std::vector<std::string> InterfacePaths() override {
    if (watch_->ChangedSinceLastAsked() || !paths_) {
      probes_.clear();
      paths_ = bus_->InterfacePaths();
    }
    return *paths_;
  }

  Result<HidAttributes> ProbeAttributes(const std::string& path) override {
    auto known = probes_.find(path);
    if (known == probes_.end()) known = probes_.emplace(path, bus_->ProbeAttributes(path)).first;
    return known->second;
  }

  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    return bus_->Open(path);
  }

  bool ChangesWakeTheLoop() const override {
    return paths_.has_value() && watch_->ChangesWakeTheLoop();
  }

 private:
  std::unique_ptr<HidBus> bus_;
  std::unique_ptr<DirectoryWatch> watch_;
  std::optional<std::vector<std::string>> paths_;
  std::map<std::string, Result<HidAttributes>> probes_;
};

}  // namespace

std::unique_ptr<HidBus> MakeWatchedHidBus(std::unique_ptr<HidBus> bus,
                                          std::unique_ptr<DirectoryWatch> watch) {
  return std::make_unique<WatchedHidBus>(std::move(bus), std::move(watch));
}

}  // namespace sv
