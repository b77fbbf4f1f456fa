/*
 * Simulates HID interfaces that tests plug, feed and unplug, with opened devices sharing the bus's
 * State through a shared_ptr, so a device may outlive the bus. Each slot keeps a path, the
 * interface plugged there and a plug count; a device remembers the count it was opened at and
 * finds its interface through the slot on every call, so after an unplug or replug it sees none
 * and its reads fail. Reads are answered inside BeginRead unless the interface holds them; then
 * one callback is parked in State until AnswerHeldRead runs it.
 */
#include "SimHidBus.h"

#include <algorithm>
#include <functional>

namespace sv {

struct SimHidBus::State {
  struct Slot {
    std::string path;
    std::optional<SimHidInterface> plugged;
    int generation = 0;  // counts plugs, so that a replugged interface is a new device
  };
  std::deque<Slot> slots;  // a deque, so that interfaces handed out stay where they are
  int openDevices = 0;
  std::optional<std::chrono::milliseconds> lastReadTimeout;
  const void* heldBy = nullptr;  // the device whose read waits
  std::function<void()> heldRead;

  Slot* FindSlot(const std::string& path) {
    auto it =
        std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.path == path; });
    return it == slots.end() ? nullptr : &*it;
  }
};

namespace {

class SimHidDevice final : public HidDevice {
 public:
  // Open only builds a device for a plugged slot, so Interface() is not null here; the report
  // length is fixed at open and later edits to the interface do not change it.
  SimHidDevice(std::shared_ptr<SimHidBus::State> state, std::string path, int generation)
      : state_(std::move(state)), path_(std::move(path)), generation_(generation) {
    ++state_->openDevices;
    const SimHidInterface& iface = *Interface();
    inputReportLength_ = iface.inputReportLength;
  }
  // The parked callback captures this device, so it is dropped with it; AnswerHeldRead then
  // returns false.
  ~SimHidDevice() override {
    --state_->openDevices;
    if (state_->heldBy == this) {
      state_->heldBy = nullptr;
      state_->heldRead = nullptr;
    }
  }

  std::size_t InputReportLength() const override { return inputReportLength_; }

  std::optional<HidAttributes> Attributes() const override {
    const SimHidInterface* iface = Interface();
    if (!iface) return std::nullopt;
    return iface->attributes;
  }

  // The timeout is recorded but never waited on. A held read keeps the caller's span, so that
  // buffer must stay valid until answered, and it replaces any earlier held read, from any device,
  // whose callback is then never called.
  void BeginRead(std::span<std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::function<void(HidReadOutcome)> done) override {
    state_->lastReadTimeout = timeout;
    if (SimHidInterface* iface = Interface(); iface && iface->holdsReads) {
      state_->heldBy = this;
      state_->heldRead = [this, report, done = std::move(done)] { done(Take(report)); };
      return;
    }
    done(Take(report));
  }

  std::string MalformedReason() const override { return "a simulated malformed packet"; }

 private:
  // Order decides: unplugged gives Failed, then a set fault, then the queue. With
  // inputReportLength 4 and an 8-byte buffer, an idle read zeroes 4 bytes and leaves the rest; a
  // queued 6-byte report into a 4-byte buffer copies 4 bytes and drops 2.
  HidReadOutcome Take(std::span<std::uint8_t> report) {
    SimHidInterface* iface = Interface();
    if (!iface) return HidReadOutcome::Failed;
    if (iface->readFault) return *iface->readFault;
    if (iface->reports.empty()) {
      if (!iface->streamsIdle) return HidReadOutcome::TimedOut;
      std::fill_n(report.begin(), std::min(report.size(), iface->inputReportLength), 0);
      return HidReadOutcome::Report;
    }
    const std::vector<std::uint8_t>& next = iface->reports.front();
    std::copy_n(next.begin(), std::min(next.size(), report.size()), report.begin());
    iface->reports.pop_front();
    return HidReadOutcome::Report;
  }

  // The interface this device was opened on, or null once it has been unplugged.
  SimHidInterface* Interface() const {
    auto* slot = state_->FindSlot(path_);
    if (!slot || !slot->plugged || slot->generation != generation_) return nullptr;
    return &*slot->plugged;
  }

  std::shared_ptr<SimHidBus::State> state_;
  std::string path_;
  int generation_;
  std::size_t inputReportLength_ = 0;
};

}  // namespace

SimHidBus::SimHidBus() : state_(std::make_shared<State>()) {}
SimHidBus::~SimHidBus() = default;

// A new path is appended, a known one keeps its slot; the plug count rises and a fresh interface
// replaces the old one, with its queue and settings.
SimHidInterface& SimHidBus::Plug(const std::string& path, HidAttributes attributes,
                                 std::size_t inputReportLength) {
  State::Slot* slot = state_->FindSlot(path);
  if (!slot) slot = &state_->slots.emplace_back(State::Slot{path, std::nullopt, 0});
  ++slot->generation;
  slot->plugged = SimHidInterface{};
  slot->plugged->attributes = attributes;
  slot->plugged->inputReportLength = inputReportLength;
  return *slot->plugged;
}

void SimHidBus::Unplug(const std::string& path) {
  if (State::Slot* slot = state_->FindSlot(path)) slot->plugged.reset();
}

SimHidInterface* SimHidBus::Find(const std::string& path) {
  State::Slot* slot = state_->FindSlot(path);
  return slot && slot->plugged ? &*slot->plugged : nullptr;
}

void SimHidBus::QueueReport(const std::string& path, std::vector<std::uint8_t> report) {
  if (SimHidInterface* iface = Find(path)) iface->reports.push_back(std::move(report));
}

// The callback is moved out and State cleared before it runs, so it may begin another held read
// without that read being wiped.
bool SimHidBus::AnswerHeldRead() {
  auto read = std::move(state_->heldRead);
  state_->heldRead = nullptr;
  state_->heldBy = nullptr;
  if (!read) return false;
  read();
  return true;
}

bool SimHidBus::ReadHeld() const { return static_cast<bool>(state_->heldRead); }

int SimHidBus::OpenDevices() const { return state_->openDevices; }

std::optional<std::chrono::milliseconds> SimHidBus::LastReadTimeout() const {
  return state_->lastReadTimeout;
}

std::vector<std::string> SimHidBus::InterfacePaths() {
  ++looks_;
  std::vector<std::string> paths;
  for (const State::Slot& slot : state_->slots) {
    if (slot.plugged) paths.push_back(slot.path);
  }
  return paths;
}

Result<HidAttributes> SimHidBus::ProbeAttributes(const std::string& path) {
  SimHidInterface* iface = Find(path);
  if (!iface) return Error{"open " + path + ": No such device"};
  if (!iface->openable) return Error{"open " + path + ": Permission denied"};
  return iface->attributes;
}

Result<std::unique_ptr<HidDevice>> SimHidBus::Open(const std::string& path) {
  State::Slot* slot = state_->FindSlot(path);
  if (!slot || !slot->plugged) return Error{"open " + path + ": No such device"};
  if (!slot->plugged->openable) return Error{"open " + path + ": Permission denied"};
  return std::unique_ptr<HidDevice>(std::make_unique<SimHidDevice>(state_, path, slot->generation));
}

}  // namespace sv
