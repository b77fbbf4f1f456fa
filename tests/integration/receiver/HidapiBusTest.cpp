// The hidapi bus on this machine. Without USB no receiver can be present, so this checks that
// enumerating and searching work and find no receiver, and that probes leave nothing open.

#include <gtest/gtest.h>
#include <unistd.h>

#include "HidapiBus.h"
#include "ReceiverLink.h"
#include "RemoteProcess.h"

namespace sv {
namespace {

TEST(HidapiBus, FindsNoReceiverAndLeavesNothingOpen) {
  auto bus = MakeHidapiBus();
  const int before = testing::OpenDescriptors(getpid());
  int closed = 0;
  ReceiverLink link(*bus, [&] { ++closed; });
  for (const std::string& path : bus->InterfacePaths()) {
    SCOPED_TRACE(path);
    auto attributes = bus->ProbeAttributes(path);
    if (attributes) {
      EXPECT_FALSE(attributes->vendorId == kReceiverVendorId &&
                   attributes->productId == kReceiverProductId);
    }
  }
  for (int tick = 0; tick < 3; ++tick) EXPECT_FALSE(link.ConnectReceiver());
  EXPECT_FALSE(link.IsReceiverConnected());
  EXPECT_EQ(link.ReceiverVersionText(), "");
  EXPECT_EQ(closed, 3);
  EXPECT_EQ(testing::OpenDescriptors(getpid()), before);
}

TEST(HidapiBus, OpeningSomethingThatIsNoHidInterfaceFails) {
  auto bus = MakeHidapiBus();
  auto probe = bus->ProbeAttributes("/dev/hidraw-none");
  ASSERT_FALSE(probe.ok());
  EXPECT_NE(probe.error().message.find("/dev/hidraw-none"), std::string::npos)
      << probe.error().message;
  auto device = bus->Open("/dev/hidraw-none");
  ASSERT_FALSE(device.ok());
  EXPECT_NE(device.error().message.find("No such file or directory"), std::string::npos)
      << device.error().message;
}

}  // namespace
}  // namespace sv
