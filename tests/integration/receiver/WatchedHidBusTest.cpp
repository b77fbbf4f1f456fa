// Looking for the receiver while none is plugged: the bus is asked again only after a hidraw
// node changed in the watched directory (a private one here, standing in for /dev).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "InotifyWatch.h"
#include "RemoteProcess.h"
#include "WatchedHidBus.h"

namespace sv {
namespace {

using testing::TemporaryDirectory;

// Lists what it is told and counts how often it is asked.
class CountingBus final : public HidBus {
 public:
  std::vector<std::string> InterfacePaths() override {
    ++enumerations;
    return paths;
  }
  Result<HidAttributes> ProbeAttributes(const std::string& path) override {
    ++probes;
    if (path.ends_with("locked")) return Error{"open " + path + ": Permission denied"};
    return HidAttributes{0x046D, 0xC52B, 0x1201};
  }
  Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
    return Error{"open " + path + ": not in this test"};
  }

  std::vector<std::string> paths;
  int enumerations = 0;
  int probes = 0;
};

class WatchedHidBusTest : public ::testing::Test {
 protected:
  WatchedHidBusTest() {
    auto counting = std::make_unique<CountingBus>();
    inner = counting.get();
    bus = MakeWatchedHidBus(std::move(counting), MakeDeviceNodeWatch(directory.Path(), "hidraw"));
  }

  void Make(const std::string& name) { std::ofstream(directory.Path() + "/" + name) << ""; }

  // One tick's look for the receiver: the list, then a probe of each.
  void Look() {
    for (const std::string& path : bus->InterfacePaths()) (void)bus->ProbeAttributes(path);
  }

  TemporaryDirectory directory;
  CountingBus* inner = nullptr;
  std::unique_ptr<HidBus> bus;
};

TEST_F(WatchedHidBusTest, WithoutAChangeTheBusIsAskedOnlyOnce) {
  inner->paths = {"/dev/hidraw0", "/dev/hidraw1-locked"};
  for (int tick = 0; tick < 5; ++tick) Look();
  EXPECT_EQ(inner->enumerations, 1);
  EXPECT_EQ(inner->probes, 2);
  auto locked = bus->ProbeAttributes("/dev/hidraw1-locked");
  ASSERT_FALSE(locked.ok());
  EXPECT_NE(locked.error().message.find("Permission denied"), std::string::npos);
}

TEST_F(WatchedHidBusTest, EachChangeToAHidrawNodeBringsOneNewLook) {
  Look();
  struct Step {
    const char* what;
    std::function<void()> change;
    int enumerations;
  };
  const std::string node = directory.Path() + "/hidraw3";
  const Step steps[] = {
      {"a node is made", [&] { Make("hidraw3"); }, 2},
      {"udev gives it its mode", [&] { chmod(node.c_str(), 0660); }, 3},
      {"another kind of node is made", [&] { Make("ttyUSB0"); }, 3},
      {"the node is written to", [&] { std::ofstream(node, std::ios::app) << "x"; }, 3},
      {"the node is removed", [&] { std::remove(node.c_str()); }, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Look();
    Look();
    EXPECT_EQ(inner->enumerations, step.enumerations);
  }
}

TEST_F(WatchedHidBusTest, ANewLookProbesAgain) {
  inner->paths = {"/dev/hidraw0"};
  Look();
  Make("hidraw0");
  Look();
  EXPECT_EQ(inner->probes, 2);
}

// Says whether changes wake the loop as it is told.
class ToldWatch final : public DirectoryWatch {
 public:
  explicit ToldWatch(const bool& wakes) : wakes_(wakes) {}
  bool ChangedSinceLastAsked() override { return false; }
  bool ChangesWakeTheLoop() const override { return wakes_; }

 private:
  const bool& wakes_;
};

TEST(WatchedHidBus, ChangesWakeTheLoopOnceItHasLookedAndAsLongAsItsWatchSaysSo) {
  bool watchWakes = true;
  auto bus =
      MakeWatchedHidBus(std::make_unique<CountingBus>(), std::make_unique<ToldWatch>(watchWakes));
  EXPECT_FALSE(bus->ChangesWakeTheLoop()) << "before the first look";
  (void)bus->InterfacePaths();
  EXPECT_TRUE(bus->ChangesWakeTheLoop());
  watchWakes = false;
  EXPECT_FALSE(bus->ChangesWakeTheLoop());
}

TEST(WatchedHidBus, ADirectoryThatCannotBeWatchedIsLookedAtOnceASecond) {
  auto counting = std::make_unique<CountingBus>();
  CountingBus* inner = counting.get();
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  auto bus = MakeWatchedHidBus(
      std::move(counting), MakeDeviceNodeWatch("/nonexistent", "hidraw", WatchNotice::kReadEachAsk,
                                               [&] { return now; }));
  // Asked every 10 ms for two and a half seconds: at the start, after one and after two.
  std::vector<int> lookedAt;
  for (int ask = 0; ask < 250; ++ask) {
    const int before = inner->enumerations;
    (void)bus->InterfacePaths();
    if (inner->enumerations > before) lookedAt.push_back(ask * 10);
    now += std::chrono::milliseconds(10);
  }
  EXPECT_EQ(lookedAt, (std::vector{0, 1000, 2000}));
}

}  // namespace
}  // namespace sv
