#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "MessageLoop.h"
#include "Win32HidBus.h"

namespace sv {
namespace {

using std::chrono::milliseconds;

// Wine offers virtual HID devices of its own (a mouse and a keyboard, no receiver), which show
// the enumeration, the probes and the overlapped reads against the system's HID stack.
TEST(Win32HidBusTest, ListsProbesOpensAndReadsTheSystemsHidInterfaces) {
  auto bus = MakeWin32HidBus();
  const std::vector<std::string> paths = bus->InterfacePaths();
  if (paths.empty()) GTEST_SKIP() << "the system offers no HID interfaces";
  EXPECT_EQ(bus->InterfacePaths(), paths);
  // The system takes the request for arrival notices: the list is kept until one comes.
  EXPECT_TRUE(bus->ChangesWakeTheLoop());
  for (const std::string& path : paths) {
    auto probed = bus->ProbeAttributes(path);
    ASSERT_TRUE(probed) << probed.error().message;
    auto device = bus->Open(path);
    ASSERT_TRUE(device) << device.error().message;
    EXPECT_EQ((*device)->Attributes()->vendorId, probed->vendorId) << path;
    EXPECT_EQ((*device)->Attributes()->productId, probed->productId) << path;
    ASSERT_GT((*device)->InputReportLength(), 0u) << path;

    // Nobody moves Wine's devices: the read waits through the loop and ends at its time-out.
    std::vector<std::uint8_t> report((*device)->InputReportLength(), 0xEE);
    std::optional<HidReadOutcome> outcome;
    (*device)->BeginRead(report, milliseconds(30), [&](HidReadOutcome got) { outcome = got; });
    EXPECT_FALSE(outcome) << path;
    ASSERT_TRUE(test::RunLoopUntil([&] { return outcome.has_value(); })) << path;
    EXPECT_EQ(*outcome, HidReadOutcome::TimedOut) << path;
    EXPECT_EQ(report, std::vector<std::uint8_t>(report.size(), 0)) << path;
  }
}

TEST(Win32HidBusTest, AnInterfaceThatIsNotThereSaysWhy) {
  auto bus = MakeWin32HidBus();
  const std::string path =
      R"(\\?\hid#vid_0ad1&pid_17f2#gone#{4d1e55b2-f16f-11cf-88cb-001111000030})";
  auto probed = bus->ProbeAttributes(path);
  ASSERT_FALSE(probed);
  EXPECT_EQ(probed.error().message.rfind("cannot open " + path + ": ", 0), 0u)
      << probed.error().message;
  auto opened = bus->Open(path);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, probed.error().message);
}

}  // namespace
}  // namespace sv
